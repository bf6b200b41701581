/*
 * Compares captured pixels with a screen whose content is known: the plain background, a red
 * window over it, and rectangles that must be refused. One helper reads a pixel, another counts a
 * colour over the whole shot with it. Exact counts together with pixels on both sides of the
 * window's edges expose a shifted, flipped or channel-swapped image.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/linux/facts/linux_system_facts.hpp"
#include "test_windows.hpp"

namespace skydrift {
namespace {

using testing::eventually;
using testing::TestDisplay;

// Blue comes first, as in the shot's memory; the fourth byte of a pixel is not compared.
struct Bgr {
  std::uint8_t b, g, r;
  friend bool operator==(const Bgr&, const Bgr&) = default;
};

// Drops the leading # and reads the rest as hex. The fallback #3a6ea5 gives b 0xa5, g 0x6e and r
// 0x3a.
Bgr desktop_colour() {
  const char* text = std::getenv("SKYDRIFT_DESKTOP_COLOUR");
  const unsigned long rgb = std::stoul(std::string(text ? text : "#3a6ea5").substr(1), nullptr, 16);
  return {static_cast<std::uint8_t>(rgb & 0xff), static_cast<std::uint8_t>((rgb >> 8) & 0xff),
          static_cast<std::uint8_t>((rgb >> 16) & 0xff)};
}

// Rows follow each other without padding, four bytes a pixel: x 10, y 1 in a shot 120 wide starts
// at byte 520. Nothing checks the range, so x and y must lie inside the shot.
Bgr at(const Screenshot& shot, std::uint32_t x, std::uint32_t y) {
  const auto* p = shot.bgrx.data() + (std::size_t{y} * shot.width + x) * 4;
  return {p[0], p[1], p[2]};
}

std::size_t count(const Screenshot& shot, Bgr colour) {
  std::size_t n = 0;
  for (std::uint32_t y = 0; y < shot.height; ++y) {
    for (std::uint32_t x = 0; x < shot.width; ++x) n += at(shot, x, y) == colour;
  }
  return n;
}

TEST(Screenshot, TheDesktopBackground) {
  auto facts = make_linux_system_facts();
  const auto shot = facts->screenshot(Rect{200, 150, 64, 48});
  ASSERT_TRUE(shot) << shot.error();
  EXPECT_EQ(shot->width, 64u);
  EXPECT_EQ(shot->height, 48u);
  ASSERT_EQ(shot->bgrx.size(), 64u * 48 * 4);
  EXPECT_EQ(count(*shot, desktop_colour()), 64u * 48);
}

TEST(Screenshot, AWindowDrawnOverTheBackgroundRowsTopDown) {
  auto facts = make_linux_system_facts();
  TestDisplay x;
  // Red over the top half of the captured rectangle only: its rows must come first.
  x.make_window(300, 200, 100, 40, 0xff0000, true);
  // Starts 10 pixels left of the window and is 40 rows taller, so the window fills columns 10 to
  // 109 and rows 0 to 39.
  const Rect rect{290, 200, 120, 80};
  const Bgr red{0, 0, 255};
  std::expected<Screenshot, std::string> shot;
  // The window may not be drawn at the first try. The last shot taken stays in the variable for
  // the checks below.
  ASSERT_TRUE(eventually([&] {
    shot = facts->screenshot(rect);
    return shot && count(*shot, red) == std::size_t{100} * 40;
  })) << (shot ? "the window did not show as drawn" : shot.error());
  EXPECT_EQ(at(*shot, 10, 0), red);    // the window's top-left corner
  EXPECT_EQ(at(*shot, 109, 39), red);  // its bottom-right corner
  EXPECT_EQ(at(*shot, 9, 0), desktop_colour());
  EXPECT_EQ(at(*shot, 110, 39), desktop_colour());
  EXPECT_EQ(at(*shot, 50, 40), desktop_colour());  // below it: the background
  // 9600 pixels less the window's 4000 leaves 5600, so no third colour is present.
  EXPECT_EQ(count(*shot, desktop_colour()), 120u * 80 - 100u * 40);
}

TEST(Screenshot, EmptyOrOffScreenRectanglesAreErrors) {
  auto facts = make_linux_system_facts();
  TestDisplay x;
  const int width = DisplayWidth(x.get(), DefaultScreen(x.get()));
  const int height = DisplayHeight(x.get(), DefaultScreen(x.get()));
  // Empty sides, negative origins and rectangles past the right or bottom edge. The last two aim
  // at arithmetic: 2147483600 + 100 does not fit a signed 32-bit int, and 4294967295 would turn
  // into -1 as one.
  const Rect bad[] = {
      {10, 10, 0, 10},           {10, 10, 10, 0},         {-1, 10, 10, 10},
      {10, -5, 10, 10},          {width - 5, 10, 10, 10}, {10, height - 1, 10, 2},
      {2147483600, 0, 100, 100}, {0, 0, 4294967295u, 1},
  };
  for (const auto& rect : bad) {
    const auto shot = facts->screenshot(rect);
    EXPECT_FALSE(shot) << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height;
    if (!shot) {
      EXPECT_FALSE(shot.error().empty());
    }
  }
  // The whole screen, exactly, is fine.
  const auto whole = facts->screenshot(
      Rect{0, 0, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)});
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_EQ(whole->bgrx.size(), std::size_t(width) * height * 4);
}

}  // namespace
}  // namespace skydrift
