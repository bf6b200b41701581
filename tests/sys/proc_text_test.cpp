/*
 * Feeds fixed samples of Linux's /proc text to three parsers: a process's stat line, the system's
 * cpu line and the smaps_rollup memory summary. Each returns an optional, and a missing or
 * non-numeric field must give none, not a half-filled result.
 */
#include "sys/proc_text.hpp"

#include <gtest/gtest.h>

namespace skydrift {
namespace {

TEST(ProcPidStat, ReadsParentNameAndTimes) {
  // The name itself holds spaces and parentheses, so it must end at the last closing parenthesis.
  // Splitting at spaces would shift the later fields, where 731 and 86 stand 14th and 15th.
  const auto stat = parse_proc_pid_stat(
      "4242 (Web (Content) x) S 4200 4242 4242 0 -1 4194560 100 0 0 0 731 86 0 0 20 0 1 0 123 "
      "456 78 18446744073709551615\n");
  ASSERT_TRUE(stat);
  EXPECT_EQ(stat->pid, 4242u);
  EXPECT_EQ(stat->parent, 4200u);
  EXPECT_EQ(stat->comm, "Web (Content) x");
  EXPECT_EQ(stat->utime_ticks, 731u);
  EXPECT_EQ(stat->stime_ticks, 86u);
}

TEST(ProcPidStat, MalformedGivesNone) {
  for (const char* text : {"", "4242", "4242 (sh S 1 2 3", "x (sh) S 1 1 1 0 -1 0 0 0 0 0 1 2",
                           "42 (sh) S 1 1 1 0 -1 0 0 0 0 0 1", "42 (sh) S 1 1 1 0 -1 0 0 0 0 0 a 2",
                           "42 (sh) S -1 1 1 0 -1 0 0 0 0 0 1 2"}) {
    EXPECT_FALSE(parse_proc_pid_stat(text)) << text;
  }
}

TEST(ProcStatCpu, Table) {
  struct Case {
    const char* text;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> idle_total;
  };
  // Idle is the fourth number plus the fifth if present: 400 + 50 = 450. The total adds the first
  // eight, 621, without 9 and 10, guest times that Linux already counts in the first two.
  const Case cases[] = {
      {"cpu  100 20 30 400 50 6 7 8 9 10\ncpu0 1 2 3 4\n", std::pair{450ull, 621ull}},
      {"cpu 1 2 3 4\n", std::pair{4ull, 10ull}},
      {"cpu0 1 2 3 4\n", std::nullopt},
      {"cpu 1 2 x 4\n", std::nullopt},
      {"cpu 1 2 3\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto times = parse_proc_stat_cpu(c.text);
    ASSERT_EQ(times.has_value(), c.idle_total.has_value()) << c.text;
    if (times) {
      EXPECT_EQ(times->idle_ticks, c.idle_total->first) << c.text;
      EXPECT_EQ(times->total_ticks, c.idle_total->second) << c.text;
    }
  }
}

TEST(SmapsRollup, PrivateAndWorkingSet) {
  const auto memory = parse_smaps_rollup(
      "55d0c2a00000-7ffd4b7f9000 ---p 00000000 00:00 0                          [rollup]\n"
      "Rss:               12000 kB\n"
      "Pss:                9000 kB\n"
      "Shared_Clean:       4000 kB\n"
      "Private_Clean:      1500 kB\n"
      "Private_Dirty:      6500 kB\n");
  ASSERT_TRUE(memory);
  EXPECT_EQ(memory->working_set_bytes, 12000u * 1024);
  // Clean and dirty private pages add up: 1500 + 6500 = 8000 kB.
  EXPECT_EQ(memory->private_bytes, 8000u * 1024);
  EXPECT_FALSE(parse_smaps_rollup("Rss: 12 kB\nPrivate_Clean: 1 kB\n"));
  EXPECT_FALSE(parse_smaps_rollup("Rss: x kB\nPrivate_Clean: 1 kB\nPrivate_Dirty: 1 kB\n"));
  EXPECT_FALSE(parse_smaps_rollup(""));
}

}  // namespace
}  // namespace skydrift
