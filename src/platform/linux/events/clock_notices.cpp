/*
 * Turns the raw results of a timerfd read and an inotify read into decisions, keeping no state of
 * its own: the caller samples the offset when it arms the timer and again at the read, and passes
 * in both.
 */
#include "platform/linux/events/clock_notices.hpp"

#include <sys/inotify.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace skydrift::linux_events {

namespace {

std::int64_t now_ns(clockid_t clock) {
  timespec at{};
  clock_gettime(clock, &at);
  return static_cast<std::int64_t>(at.tv_sec) * 1'000'000'000 + at.tv_nsec;
}

}  // namespace

std::int64_t realtime_minus_boottime_ns() {
  return now_ns(CLOCK_REALTIME) - now_ns(CLOCK_BOOTTIME);
}

TimerRead decode_timer_read(ssize_t result, int error, std::int64_t armed_offset_ns,
                            std::int64_t offset_ns) {
  if (result >= 0) return TimerRead::expired;
  switch (error) {
    case ECANCELED: {
      // Armed at 5 s and read at 7 s, moved is 2'000'000'000 and counts as clock_set; read at 6.9
      // s it is resumed. A step back of 2 s counts too.
      const std::int64_t moved = offset_ns - armed_offset_ns;
      const bool set = moved >= kClockSetAtLeastNs || moved <= -kClockSetAtLeastNs;
      return set ? TimerRead::clock_set : TimerRead::resumed;
    }
    case EAGAIN:
    case EINTR:
      return TimerRead::nothing;
    default:
      return TimerRead::broken;
  }
}

bool zone_file_touched(const std::byte* buffer, std::size_t length, std::string_view zone_file) {
  std::size_t offset = 0;
  while (offset + sizeof(inotify_event) <= length) {
    inotify_event header;
    // Copied out because a byte buffer need not be aligned for inotify_event.
    std::memcpy(&header, buffer + offset, sizeof header);
    const std::size_t size = sizeof(inotify_event) + header.len;
    if (size > length - offset) return false;             // a torn record: stop reading
    if ((header.mask & IN_Q_OVERFLOW) != 0) return true;  // events were lost: assume it
    if (header.len > 0) {
      const char* name = reinterpret_cast<const char*>(buffer + offset + sizeof(inotify_event));
      // len includes the kernel's NUL padding, so "localtime" can arrive with len 16; strnlen cuts
      // it to 9 before comparing.
      if (std::string_view(name, strnlen(name, header.len)) == zone_file) return true;
    }
    offset += size;
  }
  return false;
}

}  // namespace skydrift::linux_events
