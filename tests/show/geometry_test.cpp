/*
 * Checks the show window's planned place and log lines against worked monitor layouts, and the
 * rounding helpers at the limits of their types. The expected values are exact pixels and exact
 * text, so a change of proportions, rounding or wording shows up here.
 */
#include "show/geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace skydrift {
namespace {

struct GeometryCase {
  const char* what;
  Monitor monitor;
  Rect place;
};

TEST(ShowGeometry, StandsOnTheBottomEdgeWithTheVideosProportions) {
  // The proportions are 2016:1310. At 1920x1080 the height limits: 1080 * 2016 / 1310 gives 1662,
  // centred at (1920 - 1662) / 2 = 129. At 1280x1024 the width limits: 832 high, so the top is
  // 1024 - 832 = 192. At 150 % the left edge is 193.5, hence 194. Neither the scale nor the work
  // area changes the place.
  const GeometryCase cases[] = {
      {"16:9 full HD", {"", {0, 0, 1920, 1080}, 1.0, {0, 0, 1920, 1040}}, {129, 0, 1662, 1080}},
      {"5:4", {"", {0, 0, 1280, 1024}, 1.0, {0, 0, 1280, 984}}, {0, 192, 1280, 832}},
      {"150 %, half a pixel rounds away from zero",
       {"", {0, 0, 2880, 1620}, 1.5, {0, 0, 2880, 1560}},
       {194, 0, 2493, 1620}},
      {"the video's own size",
       {"", {0, 0, 2016, 1310}, 1.0, {0, 0, 2016, 1270}},
       {0, 0, 2016, 1310}},
      {"portrait", {"", {0, 0, 1080, 1920}, 1.0, {0, 0, 1080, 1880}}, {0, 1218, 1080, 702}},
      {"primary away from the origin",
       {"", {1920, 200, 1920, 1080}, 2.0, {1920, 200, 1920, 1040}},
       {2049, 200, 1662, 1080}},
      {"no pixels", {"", {0, 0, 0, 0}, 1.0, {0, 0, 0, 0}}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plan_show_window(c.monitor).place, c.place) << c.what;
  }
}

TEST(ShowGeometry, WritesTheMonitorAndWorkAreaLines) {
  // The bottom strip is 1080 - 30 - 1010 = 40 and the right one 1920 - 1880 = 40; the dpi is 96 *
  // 1.25 = 120.
  const auto named = plan_show_window({"DP-1", {0, 0, 1920, 1080}, 1.25, {0, 30, 1880, 1010}});
  ASSERT_EQ(named.screen_lines.size(), 2u);
  EXPECT_EQ(named.screen_lines[0],
            "monitor (primary, DP-1): 1920x1080 px at (0, 0), scale 125% (120 dpi)");
  EXPECT_EQ(named.screen_lines[1],
            "work area: 1880x1010 px; the taskbar takes top 30, bottom 40, left 0, right 40 px");

  const auto unnamed = plan_show_window({"", {0, 0, 2880, 1620}, 1.5, {0, 0, 2880, 1560}});
  EXPECT_EQ(unnamed.screen_lines[0],
            "monitor (primary): 2880x1620 px at (0, 0), scale 150% (144 dpi)");
}

// Converting NaN or an out-of-range double to an integer is undefined in C++, so such values need
// a fixed result.
TEST(ShowGeometry, RoundingSaturatesAndTakesNaNAsZero) {
  constexpr auto i32max = std::numeric_limits<std::int32_t>::max();
  constexpr auto i32min = std::numeric_limits<std::int32_t>::min();
  constexpr auto u32max = std::numeric_limits<std::uint32_t>::max();
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(round_to_i32(nan), 0);
  EXPECT_EQ(round_to_i32(2.5), 3);
  EXPECT_EQ(round_to_i32(-2.5), -3);
  EXPECT_EQ(round_to_i32(1e12), i32max);
  EXPECT_EQ(round_to_i32(-1e12), i32min);
  EXPECT_EQ(round_to_i32(inf), i32max);
  EXPECT_EQ(round_to_u32(nan), 0u);
  EXPECT_EQ(round_to_u32(-3), 0u);
  EXPECT_EQ(round_to_u32(0.5), 1u);
  EXPECT_EQ(round_to_u32(5e9), u32max);
}

}  // namespace
}  // namespace skydrift
