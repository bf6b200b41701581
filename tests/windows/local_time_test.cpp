// Local times in the Windows C runtime: they follow TZ once the zone is read again, and
// without TZ they agree with the system's own zone.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "modes/app_log.hpp"
#include "skydrift/schedule/schedule.hpp"
#include "skydrift/schedule/system.hpp"

namespace skydrift {
namespace {

// Checks offsets and calendar fields for two fixed moments, one in winter and one in summer, so
// that a zone with daylight saving shows both of its offsets. The two zone tests first make a
// TimeZone: its static set() writes TZ and has the zone read again, and its destructor puts the
// earlier value back. One test compares with a table, one with the system's own conversion, and
// the last asks for moments too far off to convert.
constexpr std::int64_t kWinter = 1768435200;  // 2026-01-15 00:00 UTC
constexpr std::int64_t kSummer = 1782864000;  // 2026-07-01 00:00 UTC

class TimeZone {
 public:
  TimeZone() {
    const char* saved = std::getenv("TZ");
    // Copied at once, since a later change of the environment may invalidate getenv's pointer.
    if (saved != nullptr) saved_ = saved;
  }
  // If TZ was not set at the start, saved_ is still empty and this removes the variable again.
  ~TimeZone() { set(saved_.c_str()); }
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;
  // An empty value takes TZ away: the system's zone.
  static void set(const char* value) {
    _putenv_s("TZ", value);
    schedule::reread_time_zone();
  }

 private:
  std::string saved_;
};

TEST(WindowsLocalTime, TheOffsetFollowsEachChangeOfTz) {
  TimeZone zone;
  // The sign in TZ counts hours west of UTC, so "JST-9" is +32400 s. UTC0 comes again last to show
  // that no daylight saving stays behind from EST5EDT.
  const struct {
    const char* tz;
    std::int64_t winter, summer;
  } zones[] = {
      {"UTC0", 0, 0},
      {"JST-9", 9 * 3600, 9 * 3600},
      {"IST-5:30", 5 * 3600 + 1800, 5 * 3600 + 1800},
      {"EST5EDT", -5 * 3600, -4 * 3600},
      {"UTC0", 0, 0},
  };
  for (const auto& z : zones) {
    TimeZone::set(z.tz);
    EXPECT_EQ(local_offset_seconds(kWinter), z.winter) << z.tz;
    EXPECT_EQ(local_offset_seconds(kSummer), z.summer) << z.tz;
    EXPECT_EQ(schedule::system_local_offset(static_cast<double>(kSummer)),
              static_cast<double>(z.summer))
        << z.tz;
    const auto fields = schedule::local_fields(static_cast<std::time_t>(kWinter));
    ASSERT_TRUE(fields) << z.tz;
    // The minute of the local day at midnight UTC. For -5 h: -300 % 1440 is -300, plus 1440 is
    // 1140, which is 19:00 the day before. The outer remainder turns 1440 back into 0 for UTC.
    const std::int64_t minutes = (z.winter / 60 % 1440 + 1440) % 1440;
    EXPECT_EQ(fields->tm_hour * 60 + fields->tm_min, minutes) << z.tz;
  }
}

TEST(WindowsLocalTime, WithoutTzTheSystemZoneGivesTheFields) {
  TimeZone zone;
  TimeZone::set("");
  for (const std::int64_t moment : {kWinter, kSummer}) {
    // The system's own conversion of the same moment.
    const std::int64_t ticks = (moment + 11644473600LL) * 10'000'000LL;
    // A FILETIME holds 100 ns steps since 1601 in two halves: the cast keeps the low 32 bits, the
    // shift brings down the high ones.
    FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME utc_fields{}, local{};
    ASSERT_TRUE(FileTimeToSystemTime(&utc, &utc_fields));
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utc_fields, &local));
    const auto fields = schedule::local_fields(static_cast<std::time_t>(moment));
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->tm_year + 1900, local.wYear);
    EXPECT_EQ(fields->tm_mon + 1, local.wMonth);
    EXPECT_EQ(fields->tm_mday, local.wDay);
    EXPECT_EQ(fields->tm_hour, local.wHour);
    EXPECT_EQ(fields->tm_min, local.wMinute);
  }
}

TEST(WindowsLocalTime, MomentsOutsideTheRuntimesRangeGiveNothing) {
  EXPECT_EQ(local_offset_seconds(std::numeric_limits<std::int64_t>::max()), std::nullopt);
  // This function has no empty result: a moment it cannot convert gives an offset of 0.
  EXPECT_EQ(schedule::system_local_offset(1e15), 0.0);
}

}  // namespace
}  // namespace skydrift
