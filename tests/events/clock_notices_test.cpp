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

TEST(ClockNotices, TimerReadResults) {
  struct Row {
    ssize_t result;
    int error;
    TimerRead expected;
  };
  const Row rows[] = {
      {-1, ECANCELED, TimerRead::clock_set}, {8, 0, TimerRead::expired},
      {-1, EAGAIN, TimerRead::nothing},      {-1, EINTR, TimerRead::nothing},
      {-1, EBADF, TimerRead::broken},        {-1, EINVAL, TimerRead::broken},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.result << " errno " << r.error);
    EXPECT_EQ(decode_timer_read(r.result, r.error), r.expected);
  }
}

TEST(ClockNotices, ARealTimerfdReadsAsExpiredOrNothing) {
  const int fd = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::uint64_t count = 0;
  ssize_t got = read(fd, &count, sizeof count);
  EXPECT_EQ(decode_timer_read(got, got < 0 ? errno : 0), TimerRead::nothing);
  itimerspec soon{};
  soon.it_value.tv_nsec = 1'000'000;
  ASSERT_EQ(timerfd_settime(fd, 0, &soon, nullptr), 0);
  usleep(50'000);
  got = read(fd, &count, sizeof count);
  EXPECT_EQ(decode_timer_read(got, got < 0 ? errno : 0), TimerRead::expired);
  close(fd);
}

// An inotify buffer of records, each with its name padded as the kernel pads it.
std::vector<std::byte> records(const std::vector<std::pair<std::uint32_t, std::string>>& events) {
  std::vector<std::byte> buffer;
  for (const auto& [mask, name] : events) {
    inotify_event header{};
    header.wd = 1;
    header.mask = mask;
    header.len = name.empty() ? 0 : static_cast<std::uint32_t>((name.size() + 1 + 15) / 16 * 16);
    const auto at = buffer.size();
    buffer.resize(at + sizeof header + header.len);
    std::memcpy(buffer.data() + at, &header, sizeof header);
    std::memcpy(buffer.data() + at + sizeof header, name.data(), name.size());
  }
  return buffer;
}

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
  EXPECT_FALSE(zone_file_touched(buffer.data(), sizeof(inotify_event) - 1, "localtime"));
  // A name that fills its whole padded space without a terminator stays inside it.
  auto full = records({{IN_CREATE, "abcdefghijklmno"}});  // 15 + NUL = 16
  std::memset(full.data() + sizeof(inotify_event), 'x', 16);
  EXPECT_FALSE(zone_file_touched(full.data(), full.size(), "localtime"));
}

}  // namespace
}  // namespace skydrift::linux_events
