// Readers of the Linux /proc texts the process facts use: /proc/<pid>/stat, /proc/stat and
// /proc/<pid>/smaps_rollup. Malformed text gives none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace skydrift {

struct ProcPidStat {
  std::uint32_t pid = 0;
  std::uint32_t parent = 0;
  std::string comm;  // at most 15 characters: the kernel truncates it
  std::uint64_t utime_ticks = 0;
  std::uint64_t stime_ticks = 0;
};

std::optional<ProcPidStat> parse_proc_pid_stat(std::string_view text);

// The "cpu" line of /proc/stat in clock ticks: idle = idle + iowait; total = every field up
// to steal (guest time is already inside user).
struct ProcSystemTimes {
  std::uint64_t idle_ticks = 0;
  std::uint64_t total_ticks = 0;
};

std::optional<ProcSystemTimes> parse_proc_stat_cpu(std::string_view text);

// Rss as the working set and Private_Clean + Private_Dirty as the private bytes.
struct ProcMemory {
  std::uint64_t private_bytes = 0;
  std::uint64_t working_set_bytes = 0;
};

std::optional<ProcMemory> parse_smaps_rollup(std::string_view text);

}  // namespace skydrift
