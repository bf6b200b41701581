// The core's few calls into the C library and the system, one source file per system
// (system_posix.cpp, system_windows.cpp): local calendar fields, their reading back as UTC,
// the zone read again after a change, and a thread's name.
#pragma once

#include <ctime>
#include <optional>
#include <string_view>
#include <thread>

namespace skydrift::schedule {

// The local calendar fields of a moment; nothing when the system cannot convert it.
std::optional<std::tm> local_fields(std::time_t when);

// The moment whose UTC calendar fields these are; nothing when out of the system's range.
std::optional<std::time_t> utc_moment(std::tm fields);

// Reads the time zone again (the C library caches it): after the system's zone changed, or TZ.
void reread_time_zone();

// Names a running thread for debuggers and the system's tools; names are ASCII, at most 15
// bytes (Linux keeps no more).
void name_thread(std::thread& thread, std::string_view name);

}  // namespace skydrift::schedule
