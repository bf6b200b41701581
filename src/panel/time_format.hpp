// A time of day as the user's locale writes hours and minutes, one source file per system
// (time_format_posix.cpp, time_format_windows.cpp).
#pragma once

#include <ctime>
#include <string>

namespace skydrift {

// Hours and minutes of the fields in the locale's time format, without seconds; empty when
// the system gives no text.
std::string hour_minute_text(const std::tm& local);

}  // namespace skydrift
