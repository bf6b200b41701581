/*
 * Turns a monitor's bounds, work area and scale, with whatever is known of the tray, into the
 * panel's rectangle in physical pixels. place_panel sizes the panel, reads the taskbar's edge off
 * the gap between bounds and work area, and picks a point to centre on. It then clamps that
 * position into the work area and pins the coordinate across the taskbar to the edge. Sums of
 * coordinates and sizes run in 64 bits and are narrowed at the end.
 */
#include "panel/placement.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace skydrift {

namespace {

using i64 = std::int64_t;

// Rounded half away from zero, kept within u32.
std::uint32_t scaled(double css, double scale) {
  const double value = std::round(css * scale);
  // Negated so that NaN, which fails the comparison, gives 0 like zero and negative products.
  if (!(value > 0)) return 0;
  // Tested before the cast, because converting a double outside the target's range is undefined.
  if (value >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(value);
}

std::string rect_text(const std::optional<Rect>& rect) {
  if (!rect) return "unknown";
  return fmt::format("{}x{} at ({}, {})", rect->width, rect->height, rect->x, rect->y);
}

// Distances from the anchor to the monitor's edges, in edge order.
std::array<i64, 4> edge_distances(const Rect& m, Point a) {
  return {i64{m.y} + m.height - a.y, i64{a.y} - m.y, i64{a.x} - m.x, i64{m.x} + m.width - a.x};
}

// The max comes last, so bounds that cross (lo above hi) give lo; std::clamp would be undefined
// there.
i64 clamp_into(i64 value, i64 lo, i64 hi) {
  return std::max(lo, std::min(value, hi));
}

}  // namespace

std::string_view edge_name(TaskbarEdge edge) {
  switch (edge) {
    case TaskbarEdge::Bottom:
      return "Bottom";
    case TaskbarEdge::Top:
      return "Top";
    case TaskbarEdge::Left:
      return "Left";
    case TaskbarEdge::Right:
      return "Right";
  }
  return "Bottom";
}

Point centre_of(const Rect& rect) {
  return {static_cast<std::int32_t>(i64{rect.x} + rect.width / 2),
          static_cast<std::int32_t>(i64{rect.y} + rect.height / 2)};
}

PlacedPanel place_panel(const PlacementInput& input) {
  const Rect& m = input.monitor.bounds;
  const Rect& w = input.monitor.work_area;
  const double s = input.monitor.scale;
  const std::uint32_t width = scaled(kPanelCssWidth, s);
  const i64 gap = scaled(input.gap.css_px, s);
  // A work area shorter than the panel and both gaps: the panel takes what there is (the page
  // scrolls), so all of it stays on the screen and off the taskbar and its icon.
  const i64 room = std::max<i64>(i64{w.height} - 2 * gap, 1);
  // At scale 1.5 the panel asks for 759 px; a work area 720 px high with a gap of 12 leaves 696,
  // which wins.
  const auto height = static_cast<std::uint32_t>(std::min<i64>(scaled(kPanelCssHeight, s), room));

  std::optional<Point> anchor;
  if (input.icon) {
    anchor = centre_of(*input.icon);
  } else if (input.tray_area) {
    const Rect& t = *input.tray_area;
    anchor = Point{static_cast<std::int32_t>(i64{t.x} + t.width),
                   static_cast<std::int32_t>(i64{t.y} + t.height / 2)};
  }

  // How far the work area is set back from each side, indexed like TaskbarEdge. Bounds of
  // 1920x1080 and a work area of 1920x1040, both at (0, 0), give {40, 0, 0, 0}: Bottom.
  const std::array<i64, 4> insets{i64{m.y} + m.height - (i64{w.y} + w.height), i64{w.y} - m.y,
                                  i64{w.x} - m.x, i64{m.x} + m.width - (i64{w.x} + w.width)};
  std::size_t edge = 0;
  for (std::size_t i = 1; i < insets.size(); ++i) {
    if (insets[i] >= insets[edge]) edge = i;  // a later edge wins a tie
  }
  const bool taskbar_hidden = insets[edge] <= 0;
  if (taskbar_hidden) {
    // With four zero insets the loop above ends on 3, so the search for the side nearest the
    // anchor has to start again from Bottom, which also stands when there is no anchor.
    edge = 0;
    if (anchor) {
      const auto distances = edge_distances(m, *anchor);
      for (std::size_t i = 1; i < distances.size(); ++i) {
        if (distances[i] < distances[edge]) edge = i;  // an earlier edge wins a tie
      }
    }
  }

  const bool horizontal = edge <= 1;
  // Without a usable anchor the panel goes to the right or lower end of the taskbar. The 0 has no
  // effect: the switch below replaces that coordinate.
  Point point = horizontal ? Point{static_cast<std::int32_t>(i64{w.x} + w.width), 0}
                           : Point{0, static_cast<std::int32_t>(i64{w.y} + w.height)};
  if (anchor) {
    const bool inside = m.x <= anchor->x && anchor->x < i64{m.x} + m.width && m.y <= anchor->y &&
                        anchor->y < i64{m.y} + m.height;
    // The anchor counts only within the taskbar's own depth, or, with no inset, within an eighth
    // of the monitor's shorter side: 135 px on 1920x1080.
    const i64 threshold = insets[edge] > 0 ? insets[edge] : i64{std::min(m.width, m.height) / 8};
    if (inside && edge_distances(m, *anchor)[edge] <= threshold) point = *anchor;
  }

  // For a work area 1920 wide at x 0, gap 12 and width 344, the range is 12 to 1564; an anchor at
  // x 1800 asks for 1628 and gets 1564.
  const i64 lo = i64{w.x} + gap, hi = i64{w.x} + w.width - gap - width;
  const i64 xc = hi < lo ? lo : clamp_into(i64{point.x} - width / 2, lo, hi);
  const i64 top = i64{w.y} + gap, bottom = i64{w.y} + w.height - gap - height;
  const i64 yc = bottom < top ? top : clamp_into(i64{point.y} - height / 2, top, bottom);

  PanelPlacement placement;
  placement.width = width;
  placement.height = height;
  placement.edge = static_cast<TaskbarEdge>(edge);
  i64 x = xc, y = yc;
  switch (placement.edge) {
    case TaskbarEdge::Bottom:
      y = i64{w.y} + w.height - gap - height;
      break;
    case TaskbarEdge::Top:
      y = i64{w.y} + gap;
      break;
    case TaskbarEdge::Left:
      x = i64{w.x} + gap;
      break;
    case TaskbarEdge::Right:
      x = i64{w.x} + w.width - gap - width;
      break;
  }
  placement.x = static_cast<std::int32_t>(x);
  placement.y = static_cast<std::int32_t>(y);

  std::string line = fmt::format(
      "monitor {}x{} at ({}, {}), scale {:.0f}%, work area {}x{} at ({}, {}); icon {}; tray area "
      "{}; taskbar {}; gap {} px ({}); panel {}x{} px at ({}, {})",
      m.width, m.height, m.x, m.y, 100 * s, w.width, w.height, w.x, w.y, rect_text(input.icon),
      rect_text(input.tray_area), edge_name(placement.edge), gap, input.gap.rule, width, height,
      placement.x, placement.y);
  return {placement, std::move(line)};
}

}  // namespace skydrift
