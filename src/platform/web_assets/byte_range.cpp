/*
 * Reads a Range header against an asset's size and gives one inclusive range cut to that size. A
 * header it cannot use gives an empty optional, as if none had been sent; a well-formed range that
 * holds no byte of the asset gives an error.
 */
#include "platform/web_assets/byte_range.hpp"

#include <fmt/core.h>

#include <algorithm>

namespace skydrift::web_assets {

namespace {

std::optional<std::uint64_t> parse_number(std::string_view text) {
  // Nineteen digits always fit in 64 bits, so the sum below cannot overflow.
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

}  // namespace

std::expected<std::optional<ByteRange>, std::string> byte_range_of(std::string_view header,
                                                                   std::uint64_t size) {
  constexpr std::string_view kUnit = "bytes=";
  if (!header.starts_with(kUnit)) return std::nullopt;
  const std::string_view spec = header.substr(kUnit.size());
  const std::size_t dash = spec.find('-');
  if (dash == std::string_view::npos || spec.find(',') != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view from = spec.substr(0, dash);
  const std::string_view to = spec.substr(dash + 1);
  const auto unsatisfiable = [&] {
    return std::unexpected(fmt::format("range {} outside {} bytes", spec, size));
  };
  if (from.empty()) {  // the last N bytes
    const auto suffix = parse_number(to);
    if (!suffix) return std::nullopt;
    if (*suffix == 0 || size == 0) return unsatisfiable();
    // "bytes=-500" of 200 bytes is cut to 200 and gives 0 to 199.
    const std::uint64_t length = std::min(*suffix, size);
    return ByteRange{size - length, size - 1};
  }
  const auto first = parse_number(from);
  if (!first) return std::nullopt;
  // For an empty asset size - 1 would wrap round; the 0 is never returned, as the last check
  // refuses any first.
  std::uint64_t last = size == 0 ? 0 : size - 1;
  if (!to.empty()) {
    const auto asked = parse_number(to);
    // Tested before the size, so a reversed range is ignored even when it starts past the end.
    if (!asked || *asked < *first) return std::nullopt;
    last = std::min(*asked, last);
  }
  if (*first >= size) return unsatisfiable();
  return ByteRange{*first, last};
}

}  // namespace skydrift::web_assets
