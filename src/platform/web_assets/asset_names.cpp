/*
 * Checks asset names and maps between them and app URLs by text rules alone, with no state and no
 * file access. Both URL functions end in the same name check: asset_name_under cuts the base and
 * the query off first, and app_url_under builds a full URL and passes it through asset_name_under.
 * Content types are picked separately, from the end of the name.
 */
#include "platform/web_assets/asset_names.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <utility>

namespace skydrift::web_assets {

namespace {

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

std::string_view strip_query(std::string_view text) {
  return text.substr(0, text.find_first_of("?#"));
}

}  // namespace

bool is_asset_name(std::string_view name) {
  if (name.empty()) return false;
  std::size_t start = 0;
  // The <= matters: after "a/" start equals the size, so one more pass sees the empty last segment
  // and refuses the name.
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string_view segment = name.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    for (char c : segment) {
      if (!is_name_char(c)) return false;
    }
    start = end + 1;
  }
  return true;
}

std::expected<std::string, std::string> asset_name_under(std::string_view url,
                                                         std::string_view app_url) {
  if (!url.starts_with(app_url)) return std::unexpected(fmt::format("not an app URL: {}", url));
  const std::string_view name = strip_query(url.substr(app_url.size()));
  if (!is_asset_name(name)) return std::unexpected(fmt::format("not an asset name: {}", name));
  return std::string(name);
}

std::expected<std::string, std::string> app_url_under(std::string_view page,
                                                      std::string_view app_url) {
  std::string url =
      page.starts_with(app_url) ? std::string(page) : fmt::format("{}{}", app_url, page);
  auto name = asset_name_under(url, app_url);
  if (!name) return std::unexpected(name.error());
  // The name served only as a check; the URL goes back with its query intact.
  return url;
}

std::string_view content_type_of(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".webm", "video/webm"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".ico", "image/x-icon"},
  }};
  // The match is case-sensitive, so "A.PNG" falls through to the default. No extension here ends
  // with another, so their order plays no part.
  for (const auto& [extension, type] : kTypes) {
    if (name.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

}  // namespace skydrift::web_assets
