// Where the show window goes: the video's proportions, standing on the primary monitor's
// bottom edge, centred, in physical pixels; plus the two screen lines of the record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.hpp"

namespace skydrift {

struct ShowGeometry {
  Rect place;
  std::vector<std::string> screen_lines;  // the monitor line, then the work-area line
};

ShowGeometry plan_show_window(const Monitor& primary);

// Rounding with halves away from zero, saturating; NaN gives 0.
std::int32_t round_to_i32(double value);
std::uint32_t round_to_u32(double value);

}  // namespace skydrift
