// The byte range a media request asks for: the one range of a "Range: bytes=..." header.
// Plain text rules, the same for every platform.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace skydrift::web_assets {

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

}  // namespace skydrift::web_assets
