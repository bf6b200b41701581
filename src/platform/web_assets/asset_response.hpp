// The answer to one request for an app asset, the same on every platform: the status, the
// headers (Content-Type, the content policy that keeps a page inside the bundle, byte ranges for
// media) and the slice of the asset's bytes. The platform's web engine sends it as it is.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skydrift::web_assets {

// Pages may load only from the bundle (plus blobs and data they make themselves); inline
// scripts and styles of our own pages stay allowed.
inline constexpr std::string_view kContentPolicy =
    "default-src 'self' blob: data:; script-src 'self' 'unsafe-inline'; "
    "style-src 'self' 'unsafe-inline'; connect-src 'self' blob: data:";

struct Asset {
  std::shared_ptr<const void> owner;  // keeps `bytes` alive
  std::span<const std::uint8_t> bytes;
  std::string content_type;
};

// Where an asset is looked up by its name (the part after the app URL without a query).
using AssetLookup = std::function<std::expected<Asset, std::string>(std::string_view name)>;

struct AssetResponse {
  int status = 404;
  std::string reason;  // "OK", "Partial Content", ...
  std::vector<std::pair<std::string, std::string>> headers;
  std::shared_ptr<const void> owner;  // keeps `body` alive
  std::span<const std::uint8_t> body;
  std::string why;  // for a 404: what was asked and why it is not there
};

// The answer to `url` with the request's Range header ("" without one): 200 with the whole
// asset, 206 with Content-Range for one satisfiable range, 416 for a range outside it, 404 for
// a URL outside `app_url`, a name that is not one, or a name the lookup does not hold.
AssetResponse answer_asset_request(std::string_view url, std::string_view app_url,
                                   std::string_view range_header, const AssetLookup& lookup);

// The headers as one block of "Name: value" lines joined by CRLF.
std::string header_block(const AssetResponse& response);

}  // namespace skydrift::web_assets
