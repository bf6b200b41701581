/*
 * Works out the show window's rectangle from the primary monitor and writes the two lines that
 * describe the screen. The arithmetic runs in double or 64-bit integers and is brought back to 32
 * bits by saturating helpers, so extreme monitor coordinates stop at the limits and do not wrap.
 */
#include "show/geometry.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "show/show_record.hpp"

namespace skydrift {

std::int32_t round_to_i32(double value) {
  if (std::isnan(value)) return 0;
  const double r = std::round(value);
  // The limits are tested before the cast, because converting a double that does not fit the
  // integer type is undefined behaviour. -2.5 becomes -3.
  if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

std::uint32_t round_to_u32(double value) {
  if (std::isnan(value)) return 0;
  const double r = std::round(value);
  if (r <= 0) return 0;
  if (r >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
    return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(r);
}

namespace {

std::int32_t add_saturating(std::int32_t a, std::int64_t b) {
  const std::int64_t sum = static_cast<std::int64_t>(a) + b;
  if (sum < std::numeric_limits<std::int32_t>::min())
    return std::numeric_limits<std::int32_t>::min();
  if (sum > std::numeric_limits<std::int32_t>::max())
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(sum);
}

}  // namespace

ShowGeometry plan_show_window(const Monitor& primary) {
  const Rect& m = primary.bounds;
  const Rect& w = primary.work_area;
  const double mw = m.width;
  const double mh = m.height;

  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Compares the height the video would need at full monitor width with the height there is. Were
  // the ratio 2, a 3000 x 1000 monitor would need 1500, so the window becomes 2000 x 1000 with x
  // 500 px in.
  if (mw / kVideoRatio > mh) {  // wider than the video: full height
    height = m.height;
    width = round_to_u32(kVideoRatio * mh);
  } else {
    width = m.width;
    height = round_to_u32(mw / kVideoRatio);
  }
  const std::int32_t x = add_saturating(m.x, round_to_i32((mw - width) * 0.5));
  // The spare height goes above the window, so its bottom edge meets the monitor's and not the
  // work area's.
  const std::int32_t y =
      add_saturating(m.y, static_cast<std::int64_t>(m.height) - static_cast<std::int64_t>(height));

  // The strips between the work area and the monitor's edges. For a 1920 x 1080 monitor at (0, 0)
  // with a 1920 x 1040 work area at the same corner, bottom is 1080 - 0 - 1040 = 40 and the others
  // are 0.
  const std::int64_t top = static_cast<std::int64_t>(w.y) - m.y;
  const std::int64_t left = static_cast<std::int64_t>(w.x) - m.x;
  const std::int64_t bottom = static_cast<std::int64_t>(m.height) - top - w.height;
  const std::int64_t right = static_cast<std::int64_t>(m.width) - left - w.width;
  const double s = primary.scale;

  ShowGeometry g;
  g.place = Rect{x, y, width, height};
  g.screen_lines.push_back(
      fmt::format("monitor (primary{}): {}x{} px at ({}, {}), scale {:.0f}% ({:.0f} dpi)",
                  primary.name.empty() ? std::string() : ", " + primary.name, m.width, m.height,
                  m.x, m.y, 100 * s, 96 * s));
  g.screen_lines.push_back(
      fmt::format("work area: {}x{} px; the taskbar takes top {}, bottom {}, left {}, right {} px",
                  w.width, w.height, top, bottom, left, right));
  return g;
}

}  // namespace skydrift
