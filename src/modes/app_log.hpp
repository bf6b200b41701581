// The app log: the last 500 lines of what the program did since the launch, in memory only,
// each "{hh:mm:ss.mmm} {message}" in local time, and the four counters of show outcomes.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skydrift {

// A reading of the system's wall clock: whole seconds since 1970 and the nanoseconds after.
struct WallTime {
  std::int64_t seconds = 0;
  std::int32_t nanoseconds = 0;  // 0 to 999'999'999
};

WallTime system_wall_time();
// Local time minus UTC at that second from the system's time-zone rules (daylight saving
// included); nothing when the conversion fails.
std::optional<std::int64_t> local_offset_seconds(std::int64_t unix_seconds);

// "{:02}:{:02}:{:02}.{:03}" of the wall time shifted by the offset; midnight wraps, no date.
std::string time_of_day_text(WallTime time, std::int64_t offset_seconds);

enum class ShowOutcome { none, played, skipped_for_show, skipped_for_quiet, not_played };

// Which counter a message raises: only messages beginning "show: " count, each in one.
ShowOutcome classify_show_line(std::string_view message);

// Changed only by atomic increments, never reset, read without the log's lock.
struct ShowCounts {
  std::atomic<std::uint32_t> played{0};
  std::atomic<std::uint32_t> skipped_for_show{0};
  std::atomic<std::uint32_t> skipped_for_quiet{0};
  std::atomic<std::uint32_t> not_played{0};
};

class AppLog {
 public:
  static constexpr std::size_t kMaxLines = 500;

  struct TimeSource {
    WallTime (*now)() = system_wall_time;
    std::optional<std::int64_t> (*offset)(std::int64_t) = local_offset_seconds;
  };

  AppLog() = default;
  explicit AppLog(TimeSource source) : source_(source) {}
  AppLog(const AppLog&) = delete;
  AppLog& operator=(const AppLog&) = delete;

  // Any thread. Stamps the message with the local time of day; the oldest line goes past 500.
  void append(const std::string& message);
  // A copy of every stored line, oldest first.
  std::vector<std::string> all_lines() const;
  const ShowCounts& show_counts() const { return counts_; }

  // Sees each line as it is stored, under the lock, in the order of the log: for a harness
  // that watches the app from outside its process. It must take no lock and never append.
  // The app itself sets none, so its lines stay in memory.
  using Tap = void (*)(std::string_view line);
  void set_tap(Tap tap) { tap_.store(tap, std::memory_order_release); }

 private:
  TimeSource source_;
  ShowCounts counts_;
  std::atomic<Tap> tap_{nullptr};
  mutable std::mutex mutex_;                  // a leaf: nothing else is locked while it is held
  std::array<std::string, kMaxLines> lines_;  // a ring: lines_[first_] is the oldest
  std::size_t first_ = 0;
  std::size_t count_ = 0;
};

// The process's log, created empty on first use.
AppLog& app_log();

}  // namespace skydrift
