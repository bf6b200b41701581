// The app's process set and its CPU and memory samples, from /proc.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/system_facts.hpp"
#include "sys/process_set.hpp"

namespace skydrift::linux_facts {

// (pid, parent, executable name) of every process in `proc_root` (normally "/proc"); the
// name is the executable's file name, read past the kernel's 15-character limit.
std::vector<ProcessRow> process_rows(const std::string& proc_root = "/proc");

// This process and the WebKit helper processes descending from it.
std::vector<std::uint32_t> app_process_set();

CpuSample cpu_sample();
MemorySample memory_sample();

}  // namespace skydrift::linux_facts
