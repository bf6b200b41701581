/*
 * Checks the arithmetic that turns raw CPU counters into percentages and common units. Usage comes
 * from the difference between two samples, so the cases cover counters that run backwards and
 * divisors of zero.
 */
#include "sys/samples.hpp"

#include <gtest/gtest.h>

namespace skydrift {
namespace {

// The instant is in seconds, the other three in 100 ns units, 10'000'000 to the second.
CpuSample at(double instant, std::uint64_t process, std::uint64_t busy, std::uint64_t total) {
  CpuSample sample;
  sample.instant = instant;
  sample.process_time_100ns = process;
  sample.system_busy_100ns = busy;
  sample.system_total_100ns = total;
  return sample;
}

TEST(Samples, CpuPercentOfOneCore) {
  struct Case {
    const char* what;
    CpuSample first, second;
    double percent;
  };
  // In the first case 50'000'000 units are 5 s of work within 10 s, hence 50.
  const Case cases[] = {
      {"half a core over 10 s", at(5, 1'000'000, 0, 0), at(15, 51'000'000, 0, 0), 50},
      {"two cores' worth", at(0, 0, 0, 0), at(2, 40'000'000, 0, 0), 200},
      {"a process that left: never below 0", at(0, 90'000'000, 0, 0), at(10, 10'000'000, 0, 0), 0},
      {"no time between the samples", at(3, 0, 0, 0), at(3, 10'000'000, 0, 0), 0},
      {"instants out of order", at(4, 0, 0, 0), at(3, 10'000'000, 0, 0), 0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(cpu_percent_of_one_core(c.first, c.second), c.percent) << c.what;
  }
}

TEST(Samples, SystemPercentAndBusyTime) {
  EXPECT_DOUBLE_EQ(system_cpu_percent(at(0, 0, 100, 1000), at(1, 0, 350, 2000)), 25);
  EXPECT_DOUBLE_EQ(system_cpu_percent(at(0, 0, 500, 1000), at(1, 0, 400, 2000)), 0);
  EXPECT_DOUBLE_EQ(system_cpu_percent(at(0, 0, 0, 1000), at(1, 0, 3, 1000)), 300);  // total >= 1
  EXPECT_EQ(system_busy_time(700, 300, 400), 600u);
  EXPECT_EQ(system_busy_time(300, 100, 500), 0u);
  EXPECT_DOUBLE_EQ(percent_of_all_cores(150, 4), 37.5);
  EXPECT_DOUBLE_EQ(percent_of_all_cores(150, 0), 150);
  EXPECT_DOUBLE_EQ(megabytes(3 * 1'048'576 + 524'288), 3.5);
}

TEST(Samples, TicksTo100ns) {
  EXPECT_EQ(ticks_to_100ns(250, 100), 25'000'000u);
  EXPECT_EQ(ticks_to_100ns(1, 300), 33'333u);
  EXPECT_EQ(ticks_to_100ns(0, 100), 0u);
  EXPECT_EQ(ticks_to_100ns(5, 0), 0u);
  // Multiplying first would give 10^20, too large for 64 bits, though the result fits.
  EXPECT_EQ(ticks_to_100ns(10'000'000'000'000ull, 100), 1'000'000'000'000'000'000ull);
}

}  // namespace
}  // namespace skydrift
