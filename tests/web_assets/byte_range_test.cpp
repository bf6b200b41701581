/*
 * Checks the three answers byte_range_of can give for a header and a body size: a range, no range
 * (the whole body is meant), or an error when the range asked for holds no byte of the body.
 */
#include "platform/web_assets/byte_range.hpp"

#include <gtest/gtest.h>

#include <initializer_list>

namespace skydrift::web_assets {
namespace {

TEST(ByteRange, OneRangeOfTheHeaderWithinTheBody) {
  struct Case {
    const char* header;
    std::uint64_t size;
    // Both ends are inclusive, so 70-99 is thirty bytes. Not compared when refused is set.
    std::optional<ByteRange> range;
    bool refused;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"", 100, std::nullopt, false},
           {"bytes=0-", 100, ByteRange{0, 99}, false},
           {"bytes=10-19", 100, ByteRange{10, 19}, false},
           {"bytes=90-500", 100, ByteRange{90, 99}, false},
           {"bytes=-30", 100, ByteRange{70, 99}, false},
           {"bytes=-300", 100, ByteRange{0, 99}, false},
           {"bytes=100-", 100, std::nullopt, true},
           {"bytes=-0", 100, std::nullopt, true},
           {"bytes=20-10", 100, std::nullopt, false},
           {"bytes=0-1,5-6", 100, std::nullopt, false},
           {"items=0-5", 100, std::nullopt, false},
           {"bytes=x-5", 100, std::nullopt, false},
       }) {
    auto range = byte_range_of(c.header, c.size);
    if (c.refused) {
      EXPECT_FALSE(range.has_value()) << c.header;
    } else {
      // The message is built only on failure, so error() is not called on a result that holds a
      // value.
      ASSERT_TRUE(range.has_value()) << c.header << ": " << range.error();
      EXPECT_EQ(*range, c.range) << c.header;
    }
  }
}

}  // namespace
}  // namespace skydrift::web_assets
