// Reading the clock's two notices: a timerfd armed with TFD_TIMER_CANCEL_ON_SET, whose read
// fails with ECANCELED when the clock is set, and an inotify watch on the folder of the
// time-zone link. Kept apart from the file descriptors so they can be checked on their own.
//
// A wake from sleep cancels the timerfd too (the realtime clock is stepped over the time
// slept). Sleep moves the boot-time clock by the same amount, so realtime minus boottime
// tells the two apart: unchanged across a wake, moved by a real setting of the clock.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace skydrift::linux_events {

enum class TimerRead {
  clock_set,  // the clock jumped: tell it and arm again
  resumed,    // cancelled by a wake from sleep: arm again, nothing to tell
  expired,    // the far deadline passed (or a stale wake-up): arm again, nothing to tell
  nothing,    // EAGAIN / EINTR: no notice after all
  broken,     // the descriptor cannot be used any more
};

// A shift of realtime minus boottime smaller than this is a wake's rounding (the clock is
// restored from a one-second hardware clock) or the time service's slewing, not a setting.
inline constexpr std::int64_t kClockSetAtLeastNs = 2'000'000'000;

// CLOCK_REALTIME minus CLOCK_BOOTTIME now, in nanoseconds.
std::int64_t realtime_minus_boottime_ns();

// The result of read(2) on the timerfd (its return value and errno), with realtime minus
// boottime when the timer was armed and at the read.
TimerRead decode_timer_read(ssize_t result, int error, std::int64_t armed_offset_ns,
                            std::int64_t offset_ns);

// Whether an inotify read buffer holds an event about the file named zone_file.
bool zone_file_touched(const std::byte* buffer, std::size_t length, std::string_view zone_file);

}  // namespace skydrift::linux_events
