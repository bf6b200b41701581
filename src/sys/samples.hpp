// The arithmetic of the CPU and memory samples.
#pragma once

#include <cstdint>

#include "platform/system_facts.hpp"

namespace skydrift {

// Busy time of the system: kernel + user - idle (Windows' kernel time includes idle), 0 when
// that is negative.
std::uint64_t system_busy_time(std::uint64_t kernel, std::uint64_t user, std::uint64_t idle);

// The process set's CPU time between two samples as a percent of one core: the time difference
// (never below 0) / 10 000 000 / the seconds between the instants * 100; 0 when no time passed.
double cpu_percent_of_one_core(const CpuSample& first, const CpuSample& second);

// The whole system's busy percent: busy difference (never below 0) * 100 / total difference
// (at least 1).
double system_cpu_percent(const CpuSample& first, const CpuSample& second);

// A percent of one core spread over `processors` (at least 1).
double percent_of_all_cores(double percent_of_one_core, std::uint32_t processors);

// Bytes in MB of 1 048 576 bytes.
double megabytes(std::uint64_t bytes);

// Clock ticks (USER_HZ of /proc) in 100 ns units.
std::uint64_t ticks_to_100ns(std::uint64_t ticks, std::uint64_t ticks_per_second);

}  // namespace skydrift
