// The app log: the 500-line window, the outcome counters, the time of day.
#include "modes/app_log.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "../support/posix_shims.hpp"

namespace skydrift {
namespace {

// A scripted clock: each reading returns the next instant.
std::vector<WallTime> g_instants;
std::size_t g_next = 0;
WallTime scripted_now() {
  return g_instants.at(g_next++);
}
std::optional<std::int64_t> plus_one_hour(std::int64_t) {
  return 3600;
}
std::optional<std::int64_t> failing_offset(std::int64_t) {
  return std::nullopt;
}

// A clock that moves on by a millisecond at every reading and is slow to answer, so that a
// reading taken outside the log's lock is stored after a later one.
std::atomic<std::int64_t> g_readings{0};
WallTime counting_now() {
  const std::int64_t ms = g_readings.fetch_add(1) + 1;
  std::this_thread::sleep_for(std::chrono::microseconds(50));
  return {ms / 1000, static_cast<std::int32_t>(ms % 1000 * 1'000'000)};
}
std::optional<std::int64_t> utc(std::int64_t) {
  return 0;
}

std::string prefix_of(const std::string& line) {
  return line.substr(0, 12);
}

TEST(AppLog, KeepsTheLast500LinesOldestFirst) {
  AppLog log;
  for (int i = 1; i <= 501; ++i) log.append("line " + std::to_string(i));
  const auto lines = log.all_lines();
  ASSERT_EQ(lines.size(), 500u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // "hh:mm:ss.mmm line N"
    ASSERT_EQ(lines[i].substr(12), " line " + std::to_string(i + 2));
    ASSERT_EQ(lines[i][2], ':');
    ASSERT_EQ(lines[i][5], ':');
    ASSERT_EQ(lines[i][8], '.');
  }
}

TEST(AppLog, ClassifiesShowLines) {
  struct Case {
    const char* message;
    ShowOutcome outcome;
  };
  const Case cases[] = {
      {"show: pomodoro, Work over (0.004 s after its moment)", ShowOutcome::played},
      {"show: no window made ahead (made now)", ShowOutcome::played},
      {"show: hourly, 14:00 skipped, a show is on", ShowOutcome::skipped_for_show},
      {"show: hourly, 14:00 skipped, quiet (presentation)", ShowOutcome::skipped_for_quiet},
      {"show: x not played, skipped, a show is on", ShowOutcome::not_played},
      {"show: skipped, a show is on, not played", ShowOutcome::not_played},
      {"show: random not played (found late, an unannounced sleep)", ShowOutcome::not_played},
      {"show: ", ShowOutcome::played},
      {"show:skipped,", ShowOutcome::none},
      {"Show: pomodoro, Work over", ShowOutcome::none},
      {"show", ShowOutcome::none},
      {"events: not played", ShowOutcome::none},
      {"", ShowOutcome::none},
  };
  AppLog log;
  std::uint32_t expected[5] = {};
  for (const Case& c : cases) {
    EXPECT_EQ(classify_show_line(c.message), c.outcome) << c.message;
    log.append(c.message);
    ++expected[static_cast<int>(c.outcome)];
  }
  const ShowCounts& counts = log.show_counts();
  EXPECT_EQ(counts.played.load(), expected[static_cast<int>(ShowOutcome::played)]);
  EXPECT_EQ(counts.skipped_for_show.load(),
            expected[static_cast<int>(ShowOutcome::skipped_for_show)]);
  EXPECT_EQ(counts.skipped_for_quiet.load(),
            expected[static_cast<int>(ShowOutcome::skipped_for_quiet)]);
  EXPECT_EQ(counts.not_played.load(), expected[static_cast<int>(ShowOutcome::not_played)]);
}

TEST(AppLog, TimesRestartAtLocalMidnight) {
  // 2026-11-10 22:59:59.999 UTC is 23:59:59.999 at UTC+1.
  const std::int64_t utc = 1794351599;
  g_instants = {{utc, 999'999'999}, {utc + 1, 0}, {utc + 1, 1'500'000}};
  g_next = 0;
  AppLog log({scripted_now, plus_one_hour});
  log.append("a");
  log.append("b");
  log.append("c");
  EXPECT_EQ(log.all_lines(),
            (std::vector<std::string>{"23:59:59.999 a", "00:00:00.000 b", "00:00:00.001 c"}));
}

std::vector<std::string> g_tapped;
void tap_into_list(std::string_view line) {
  g_tapped.emplace_back(line);
}

TEST(AppLog, TheTapSeesEachStoredLineAsItIsStoredAndNothingBefore) {
  g_instants = {{1794351599, 250'000'000}, {1794351599, 500'000'000}, {1794351600, 0}};
  g_next = 0;
  g_tapped.clear();
  AppLog log({scripted_now, utc});
  log.append("before");
  log.set_tap(tap_into_list);
  log.append("show: hourly, 23:00 (0.004 s after its moment)");
  log.append("after");
  EXPECT_EQ(g_tapped,
            (std::vector<std::string>{"22:59:59.500 show: hourly, 23:00 (0.004 s after its moment)",
                                      "23:00:00.000 after"}));
  EXPECT_EQ(log.all_lines().back(), g_tapped.back());
  EXPECT_EQ(log.show_counts().played.load(), 1u);
}

TEST(AppLog, FallsBackToUtcWhenTheZoneConversionFails) {
  g_instants = {{1794351599, 250'000'000}};
  g_next = 0;
  AppLog log({scripted_now, failing_offset});
  log.append("x");
  EXPECT_EQ(log.all_lines(), std::vector<std::string>{"22:59:59.250 x"});
}

TEST(AppLog, TimeOfDayBeforeTheEpochStaysInTheDay) {
  EXPECT_EQ(time_of_day_text({-1, 5'000'000}, 0), "23:59:59.005");
  EXPECT_EQ(time_of_day_text({0, 0}, -3600), "23:00:00.000");
  EXPECT_EQ(time_of_day_text({86399, 999'999'999}, std::int64_t{14} * 3600), "13:59:59.999");
}

TEST(AppLog, LocalOffsetFollowsTheZoneRules) {
  const char* saved = std::getenv("TZ");
  const std::string saved_tz = saved ? saved : "";
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  EXPECT_EQ(local_offset_seconds(1768435200), 3600);  // 2026-01-15: winter time
  EXPECT_EQ(local_offset_seconds(1782864000), 7200);  // 2026-07-01: summer time
  // A second whose year does not fit the calendar cannot be converted.
  EXPECT_EQ(local_offset_seconds(std::numeric_limits<std::int64_t>::max()), std::nullopt);
  if (saved) {
    setenv("TZ", saved_tz.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(AppLog, ConcurrentWritersKeepOrderAndCounts) {
  g_readings = 0;
  AppLog log({counting_now, utc});
  constexpr int kThreads = 4, kEach = 300;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&log, t] {
      for (int i = 0; i < kEach; ++i)
        log.append("show: writer " + std::to_string(t) + " line " + std::to_string(i));
    });
  }
  for (auto& w : writers) w.join();
  const auto lines = log.all_lines();
  ASSERT_EQ(lines.size(), AppLog::kMaxLines);
  EXPECT_EQ(log.show_counts().played.load(), std::uint32_t{kThreads * kEach});
  // One reading per line, each stored in the order it was taken: the times climb a
  // millisecond a line up to the last reading (1.200 s, well before any midnight).
  EXPECT_EQ(g_readings.load(), kThreads * kEach);
  EXPECT_EQ(prefix_of(lines.back()), "00:00:01.200");
  for (std::size_t i = 1; i < lines.size(); ++i) {
    ASSERT_LT(prefix_of(lines[i - 1]), prefix_of(lines[i]))
        << "times went backwards at " << i << ": " << lines[i - 1] << " then " << lines[i];
  }
}

}  // namespace
}  // namespace skydrift
