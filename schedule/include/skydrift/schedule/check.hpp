// The schedule check: proves the schedule end to end in about twenty real seconds.
//
// It builds a fresh model and driver on a clock of its own that runs `speed` times faster than
// real time, plays a fixed script of actions against them at planned moments, records every show
// the model asks for (a pretend show that counts as on for 14 s of its clock), and compares the
// moments it saw with those the script implies. Nothing of the app's own schedule is touched.
// The check runs on the caller's thread; its driver's thread is named "skydrift-check".
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "skydrift/schedule/schedule.hpp"

namespace skydrift::schedule {

struct CheckResult {
  std::vector<std::string> lines;
  bool ok = false;          // the verdict: "ALL: OK"
  std::uint32_t fired = 0;  // moments the check's timer fired for
};

CheckResult check(double speed, std::function<double(Instant)> local_offset, Instant wall_now);

// One entry of the script: the minute of the check's clock and the step's text.
struct ScriptStep {
  double minute;
  std::string_view text;
};
std::span<const ScriptStep> check_script();

// What a run records, on the check's clock.
struct CheckShow {
  std::string label;
  Instant moment = 0;
  Instant fired = 0;
};
struct CheckStep {
  std::string text;
  Instant at = 0;
};
struct CheckRecord {
  std::vector<CheckShow> shows;
  std::vector<CheckStep> steps;
  std::vector<std::string> log;
  Instant busy_until = std::numeric_limits<double>::lowest();
};

// The check's clock begins 18 minutes before the next local o'clock after `wall_now`.
Instant check_clock_start(Instant wall_now, double offset);

// The result lines and the verdict from a run's record: `start` is the check clock's start,
// `fired` the driver's count, `real_seconds` how long the run took.
CheckResult check_verdict(const CheckRecord& record, double speed, Instant start,
                          std::uint32_t fired, double real_seconds);

}  // namespace skydrift::schedule
