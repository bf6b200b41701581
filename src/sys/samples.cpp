/*
 * Turns pairs of cumulative counter readings into percentages and converts units. Differences are
 * taken as integers before the change to double, and each divisor that could be zero is guarded,
 * so a degenerate pair of samples gives a plain number.
 */
#include "sys/samples.hpp"

#include <algorithm>

namespace skydrift {

namespace {

// An unsigned subtraction would wrap to a huge value when a counter runs backwards.
std::uint64_t difference(std::uint64_t from, std::uint64_t to) {
  return to > from ? to - from : 0;
}

}  // namespace

std::uint64_t system_busy_time(std::uint64_t kernel, std::uint64_t user, std::uint64_t idle) {
  const std::uint64_t total = kernel + user;
  return total > idle ? total - idle : 0;
}

double cpu_percent_of_one_core(const CpuSample& first, const CpuSample& second) {
  const double seconds = second.instant - first.instant;
  // Written as a negation so that NaN is caught too.
  if (!(seconds > 0)) return 0;
  const auto time = difference(first.process_time_100ns, second.process_time_100ns);
  // 5,000,000 units over 2 seconds are 0.5 s of CPU time, or 25 percent; several busy cores can
  // exceed 100.
  return static_cast<double>(time) / 10'000'000.0 / seconds * 100.0;
}

double system_cpu_percent(const CpuSample& first, const CpuSample& second) {
  const auto busy = difference(first.system_busy_100ns, second.system_busy_100ns);
  const auto total =
      std::max<std::uint64_t>(1, difference(first.system_total_100ns, second.system_total_100ns));
  return static_cast<double>(busy) * 100.0 / static_cast<double>(total);
}

double percent_of_all_cores(double percent_of_one_core, std::uint32_t processors) {
  return percent_of_one_core / static_cast<double>(std::max<std::uint32_t>(1, processors));
}

double megabytes(std::uint64_t bytes) {
  return static_cast<double>(bytes) / 1'048'576.0;
}

std::uint64_t ticks_to_100ns(std::uint64_t ticks, std::uint64_t ticks_per_second) {
  if (ticks_per_second == 0) return 0;
  // Whole seconds and the rest apart, so large tick counts do not overflow.
  return ticks / ticks_per_second * 10'000'000 +
         ticks % ticks_per_second * 10'000'000 / ticks_per_second;
}

}  // namespace skydrift
