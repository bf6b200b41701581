/*
 * Turns a request into a status, headers and a slice of the asset's bytes. The URL becomes a name,
 * the lookup gives the asset, and the Range header decides which part is sent. A failure in the
 * first two steps ends in a 404. The bytes are not copied: the response shares ownership of the
 * asset's memory.
 */
#include "platform/web_assets/asset_response.hpp"

#include <fmt/core.h>

#include "platform/web_assets/asset_names.hpp"
#include "platform/web_assets/byte_range.hpp"

namespace skydrift::web_assets {

namespace {

AssetResponse not_found(std::string why) {
  AssetResponse response;
  response.status = 404;
  response.reason = "Not Found";
  response.headers = {{"Content-Type", "text/plain; charset=utf-8"},
                      {"Content-Length", "0"},
                      {"Cache-Control", "no-store"},
                      {"Content-Security-Policy", std::string(kContentPolicy)}};
  // The reason stays in this field for the caller; the headers announce an empty body.
  response.why = std::move(why);
  return response;
}

}  // namespace

AssetResponse answer_asset_request(std::string_view url, std::string_view app_url,
                                   std::string_view range_header, const AssetLookup& lookup) {
  auto name = asset_name_under(url, app_url);
  if (!name) return not_found(name.error());
  auto asset = lookup(*name);
  if (!asset) return not_found(asset.error());

  const std::uint64_t size = asset->bytes.size();
  // Three outcomes: an error gives 416, an empty optional gives 200 with the whole asset, and a
  // range gives 206.
  auto range = byte_range_of(range_header, size);

  AssetResponse response;
  response.headers = {{"Content-Type", asset->content_type},
                      {"Accept-Ranges", "bytes"},
                      {"Cache-Control", "no-store"},
                      {"Content-Security-Policy", std::string(kContentPolicy)}};
  std::uint64_t first = 0;
  std::uint64_t length = size;
  if (!range) {
    response.status = 416;
    response.reason = "Range Not Satisfiable";
    length = 0;
    response.headers.emplace_back("Content-Range", fmt::format("bytes */{}", size));
  } else if (range->has_value()) {
    response.status = 206;
    response.reason = "Partial Content";
    first = (*range)->first;
    // Both ends are inclusive, hence the + 1: bytes 100-199 are 100 bytes.
    length = (*range)->last - first + 1;
    response.headers.emplace_back("Content-Range",
                                  fmt::format("bytes {}-{}/{}", first, (*range)->last, size));
  } else {
    response.status = 200;
    response.reason = "OK";
  }
  response.headers.emplace_back("Content-Length", fmt::format("{}", length));
  response.owner = asset->owner;
  // byte_range_of keeps last below size, so the slice stays inside the asset; for 416 it is empty.
  response.body = asset->bytes.subspan(first, length);
  return response;
}

std::string header_block(const AssetResponse& response) {
  std::string block;
  for (const auto& [name, value] : response.headers) {
    // CRLF goes only between lines, so the block has none at its end.
    if (!block.empty()) block += "\r\n";
    block += fmt::format("{}: {}", name, value);
  }
  return block;
}

}  // namespace skydrift::web_assets
