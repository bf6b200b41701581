// The monitors as the system lists them, in physical pixels, with each one's scale.
#pragma once

#include <windows.h>

#include <expected>
#include <string>
#include <vector>

#include "platform/types.hpp"

namespace skydrift::win_shell {

// The scale of a monitor's DPI reading: a reading of 0 (Wine gives one) falls back to the
// system's DPI, and that to 96.
double scale_of_dpi(UINT monitor_dpi, UINT system_dpi);

std::vector<Monitor> list_monitors();
// "no primary monitor" when none is marked primary.
std::expected<Monitor, std::string> find_primary_monitor();

}  // namespace skydrift::win_shell
