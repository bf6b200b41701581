// The app's process set from a Toolhelp snapshot, and its CPU and memory samples from
// GetProcessTimes, GetSystemTimes and GetProcessMemoryInfo.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/system_facts.hpp"

namespace skydrift::windows_facts {

std::vector<std::uint32_t> app_process_set();
CpuSample cpu_sample();
MemorySample memory_sample();
std::uint32_t processor_count();

}  // namespace skydrift::windows_facts
