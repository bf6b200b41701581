// Reading the clock's two notices: a timerfd armed with TFD_TIMER_CANCEL_ON_SET, whose read
// fails with ECANCELED when the clock is set, and an inotify watch on the folder of the
// time-zone link. Kept apart from the file descriptors so they can be checked on their own.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string_view>

namespace skydrift::linux_events {

enum class TimerRead {
  clock_set,  // the clock jumped: tell it and arm again
  expired,    // the far deadline passed (or a stale wake-up): arm again, nothing to tell
  nothing,    // EAGAIN / EINTR: no notice after all
  broken,     // the descriptor cannot be used any more
};

// The result of read(2) on the timerfd: its return value and errno.
TimerRead decode_timer_read(ssize_t result, int error);

// Whether an inotify read buffer holds an event about the file named zone_file.
bool zone_file_touched(const std::byte* buffer, std::size_t length, std::string_view zone_file);

}  // namespace skydrift::linux_events
