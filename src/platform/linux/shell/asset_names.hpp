// The app URL and asset names: which names may be asked of the bundle, and their types.
// Plain text rules, no GLib.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace skydrift::linux_shell {

// Every page of the app lives under this URL.
inline constexpr std::string_view kAppUrl = "skydrift://app/";

// A name the bundle may hold: segments of [A-Za-z0-9._-] joined by '/', none empty, "." or
// "..". Anything else never reaches the lookup.
bool is_asset_name(std::string_view name);

// The asset name of an app URL ("skydrift://app/show.js?x=1#y" gives "show.js"): the query and
// the fragment play no part. An error for another scheme or host, or a name that is not one.
std::expected<std::string, std::string> asset_name_of_url(std::string_view url);

// The app URL of a page given by its asset name with a query ("index.html?id=1"), or an
// app URL as it is. An error when the name is not one.
std::expected<std::string, std::string> app_url_of(std::string_view page);

// One byte range of a "Range: bytes=..." request header, inclusive, within `size`.
struct ByteRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};
// None when the header asks for the whole body (absent, or not a single byte range); an
// error when the range lies outside the body (416).
std::expected<std::optional<ByteRange>, std::string> byte_range_of(std::string_view header,
                                                                   std::uint64_t size);

// The Content-Type header value for a name, by its extension.
std::string_view content_type_of(std::string_view name);

}  // namespace skydrift::linux_shell
