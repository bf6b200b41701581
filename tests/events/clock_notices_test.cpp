// Reading the clock's notices: the timerfd's read results and inotify's records.
#include "platform/linux/events/clock_notices.hpp"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace skydrift::linux_events {
namespace {

// Only the ECANCELED rows turn on the offset. A shift of exactly kClockSetAtLeastNs reads as
// clock_set, while one nanosecond less, tried backwards, still reads as resumed. The 999'000'000
// row also pins the threshold above 999 ms. The EINTR row carries an hour's shift and still
// expects nothing, so the error is judged before the offset.
TEST(ClockNotices, TimerReadResults) {
  constexpr std::int64_t kSecond = 1'000'000'000;
  constexpr std::int64_t kArmed = 1'700'000'000 * kSecond;  // realtime minus boottime when armed
  struct Row {
    const char* what;
    ssize_t result;
    int error;
    std::int64_t offset;  // realtime minus boottime at the read
    TimerRead expected;
  };
  const Row rows[] = {
      {"the clock set an hour ahead", -1, ECANCELED, kArmed + 3600 * kSecond, TimerRead::clock_set},
      {"the clock set back a minute", -1, ECANCELED, kArmed - 60 * kSecond, TimerRead::clock_set},
      {"set by just the least that counts", -1, ECANCELED, kArmed + kClockSetAtLeastNs,
       TimerRead::clock_set},
      {"a wake: both clocks moved alike", -1, ECANCELED, kArmed, TimerRead::resumed},
      {"a wake with the hardware clock's rounding", -1, ECANCELED, kArmed + 999'000'000,
       TimerRead::resumed},
      {"a wake after slewing back", -1, ECANCELED, kArmed - kClockSetAtLeastNs + 1,
       TimerRead::resumed},
      {"the far deadline", 8, 0, kArmed, TimerRead::expired},
      {"no notice yet", -1, EAGAIN, kArmed, TimerRead::nothing},
      {"interrupted", -1, EINTR, kArmed + 3600 * kSecond, TimerRead::nothing},
      {"a closed descriptor", -1, EBADF, kArmed, TimerRead::broken},
      {"a bad read", -1, EINVAL, kArmed, TimerRead::broken},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(decode_timer_read(r.result, r.error, kArmed, r.offset), r.expected);
  }
}

TEST(ClockNotices, RealtimeMinusBoottimeStaysPutWhileTheClocksRun) {
  // The 50 ms pause gives both clocks time to run, so a value that followed just one of them would
  // drift by 50'000'000 ns.
  const auto before = realtime_minus_boottime_ns();
  usleep(50'000);
  const auto after = realtime_minus_boottime_ns();
  // Both clocks advanced by the 50 ms; only a setting of the clock would move the difference.
  EXPECT_LT(after - before, kClockSetAtLeastNs / 100);
  // The difference is checked on both sides, because reading two clocks one after the other can
  // err either way.
  EXPECT_GT(after - before, -kClockSetAtLeastNs / 100);
  // Realtime counts from 1970 and boottime from the last boot, so their difference is positive on
  // a machine whose clock is set.
  EXPECT_GT(before, 0);
}

TEST(ClockNotices, ARealTimerfdReadsAsExpiredOrNothing) {
  // Without TFD_NONBLOCK the first read would wait forever, as the timer is not armed yet.
  const int fd = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::uint64_t count = 0;
  const auto armed = realtime_minus_boottime_ns();
  ssize_t got = read(fd, &count, sizeof count);
  EXPECT_EQ(decode_timer_read(got, got < 0 ? errno : 0, armed, realtime_minus_boottime_ns()),
            TimerRead::nothing);
  itimerspec soon{};
  // With flags 0 this is a wait of 1 ms from now, and the zeroed it_interval makes it fire once.
  // The 50 ms sleep leaves ample room for it.
  soon.it_value.tv_nsec = 1'000'000;
  ASSERT_EQ(timerfd_settime(fd, 0, &soon, nullptr), 0);
  usleep(50'000);
  got = read(fd, &count, sizeof count);
  // A timerfd that has fired yields its 8-byte expiry count, which is the result the table above
  // calls expired; errno is passed only when the read failed.
  EXPECT_EQ(decode_timer_read(got, got < 0 ? errno : 0, armed, realtime_minus_boottime_ns()),
            TimerRead::expired);
  close(fd);
}

// An inotify buffer of records, each with its name padded as the kernel pads it.
std::vector<std::byte> records(const std::vector<std::pair<std::uint32_t, std::string>>& events) {
  std::vector<std::byte> buffer;
  for (const auto& [mask, name] : events) {
    inotify_event header{};
    header.wd = 1;
    header.mask = mask;
    // The name and its NUL are rounded up to a multiple of 16: "localtime" takes 9 + 1 = 10 bytes
    // and gets 16, "localtime.dpkg-new" takes 19 and gets 32. An empty name has no bytes at all.
    header.len = name.empty() ? 0 : static_cast<std::uint32_t>((name.size() + 1 + 15) / 16 * 16);
    const auto at = buffer.size();
    // The resize fills the new bytes with zeros, which supplies both the NUL and the padding after
    // the name.
    buffer.resize(at + sizeof header + header.len);
    std::memcpy(buffer.data() + at, &header, sizeof header);
    std::memcpy(buffer.data() + at + sizeof header, name.data(), name.size());
  }
  return buffer;
}

// The name must match as a whole, neither a prefix nor an extension of it. An overflow record has
// no name but counts as touched, since the lost events may have included the zone file.
TEST(ClockNotices, ZoneFileRecords) {
  struct Row {
    const char* what;
    std::vector<std::pair<std::uint32_t, std::string>> events;
    bool touched;
  };
  const Row rows[] = {
      {"the link renamed into place", {{IN_MOVED_TO, "localtime"}}, true},
      {"after other files", {{IN_CREATE, "hosts"}, {IN_CLOSE_WRITE, "localtime"}}, true},
      {"a longer name", {{IN_CREATE, "localtime.dpkg-new"}}, false},
      {"a shorter name", {{IN_CREATE, "local"}}, false},
      {"other files only", {{IN_CREATE, "passwd"}, {IN_DELETE, "group"}}, false},
      {"a lost queue", {{IN_Q_OVERFLOW, ""}}, true},
      {"nothing", {}, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const auto buffer = records(r.events);
    EXPECT_EQ(zone_file_touched(buffer.data(), buffer.size(), "localtime"), r.touched);
  }
}

TEST(ClockNotices, TornRecordsAreNotReadPastTheirEnd) {
  auto buffer = records({{IN_MOVED_TO, "localtime"}});
  // The header promises a name the buffer does not hold.
  EXPECT_FALSE(zone_file_touched(buffer.data(), sizeof(inotify_event) + 4, "localtime"));
  // One byte short of a header, so not even its len may be read.
  EXPECT_FALSE(zone_file_touched(buffer.data(), sizeof(inotify_event) - 1, "localtime"));
  // A name that fills its whole padded space without a terminator stays inside it.
  auto full = records({{IN_CREATE, "abcdefghijklmno"}});  // 15 + NUL = 16
  // This overwrites the fifteen letters and the NUL, so a search for the terminator would run off
  // the buffer.
  std::memset(full.data() + sizeof(inotify_event), 'x', 16);
  EXPECT_FALSE(zone_file_touched(full.data(), full.size(), "localtime"));
}

}  // namespace
}  // namespace skydrift::linux_events
