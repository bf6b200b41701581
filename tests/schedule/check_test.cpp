// The schedule check: its verdict on recorded runs (a correct one and broken ones), its clock,
// and one short real run on a very fast clock for the threads' sake.
#include "skydrift/schedule/check.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace skydrift::schedule {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

constexpr Instant k14h = 1794319200;        // 2026-11-10 14:00:00 UTC
constexpr Instant kStart = k14h + 42 * 60;  // 18 minutes before 15:00
// At 60 one minute of the check's clock lasts one real second, so 0.6 s on that clock is 10 real
// ms and the 0.01 min tolerance is 10 ms too.
constexpr double kSpeed = 60;

// Script minutes count from kStart, so minute 0 is 14:42 and minute 18 is 15:00 sharp, the one
// o'clock the script runs across.
Instant at_minute(double minute) {
  return kStart + minute * 60;
}

// What a correct run records: every step on time, each show 10 real ms after its moment.
CheckRecord correct_run() {
  CheckRecord record;
  for (const auto& step : check_script()) {
    // Each step lands exactly on its planned minute, so the report repeats the plan in brackets,
    // as in "4.5 pause (4.500)".
    record.steps.push_back({std::string(step.text), at_minute(step.minute)});
  }
  const auto show = [&](std::string label, double minute) {
    record.shows.push_back({std::move(label), at_minute(minute), at_minute(minute) + 0.6});
  };
  const char* work = "pomodoro, Work over";
  const char* rest = "pomodoro, Break over";
  // Phases last one minute, and each interruption of a minute moves the running phase's end by as
  // much: the phase begun at 4 is paused from 4.5 to 5.5 and ends at 6 instead of 5. Off from 6.25
  // to 7.25 and the lock from 8.5 to 9.5 likewise give 8 and 10.
  for (const auto& [label, minute] : std::vector<std::pair<const char*, double>>{
           {work, 1}, {rest, 2}, {work, 3}, {rest, 4}, {work, 6}, {rest, 8}, {work, 10}}) {
    show(label, minute);
  }
  // Play now comes from a step and not from the timer, so its moment and fired time are equal. It
  // is the twelfth show in the record but stays out of the 11 the timer is judged on.
  record.shows.push_back({"Play now", at_minute(10.25), at_minute(10.25)});
  show("random", 12);
  show("random", 13.5);
  show("random", 15);
  show("hourly, 15:00", 18);
  record.log = {"min  0.000 (real   0.000 s) schedule: mode pomodoro, switch on"};
  return record;
}

// "min {:6.3f} (real {:7.3f} s) {line}": both numbers right-aligned in their widths.
bool prefixed(std::string_view line) {
  // Accepts leading spaces, at least one digit, a point and exactly three digits. In "  0.000" the
  // point is followed by the field's last three characters, so size minus point is 4. A sign, a
  // second point or a trailing space fails.
  const auto number = [](std::string_view field) {
    const std::size_t digits = field.find_first_not_of(' ');
    if (digits == std::string_view::npos) return false;
    field.remove_prefix(digits);
    const std::size_t point = field.find('.');
    if (point == 0 || point == std::string_view::npos || field.size() - point != 4) return false;
    for (std::size_t i = 0; i < field.size(); ++i) {
      if (i != point && (field[i] < '0' || field[i] > '9')) return false;
    }
    return true;
  };
  // The fixed parts sit at columns 0, 10 and 24 and the text begins at 28. The size test must come
  // first: it demands some text and keeps the later substr calls within the line.
  return line.size() > 28 && line.starts_with("min ") && number(line.substr(4, 6)) &&
         line.substr(10, 7) == " (real " && number(line.substr(17, 7)) &&
         line.substr(24, 4) == " s) ";
}

// Copies the six lines after the header: five verdicts in the order pomodoro, timer, random,
// hourly, quiet, then the overall one. The result must hold the header and those six lines.
std::vector<std::string> verdict_lines(const CheckResult& result) {
  const auto from = std::find(result.lines.begin(), result.lines.end(), "[verdict]");
  return {from + 1, from + 7};
}

TEST(CheckVerdict, ACorrectRunSaysAllOk) {
  // The 11 is seven pomodoro, three random and one hourly show. The first random wait runs from
  // the mode step, 12 - 10.75 = 1.25; the others run from the last fired time, 13.5 - 12.01 =
  // 1.49.
  const CheckResult result = check_verdict(correct_run(), kSpeed, kStart, 11, 19.5);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.fired, 11u);
  const auto& lines = result.lines;
  ASSERT_GE(lines.size(), 18u);
  EXPECT_EQ(lines[0],
            "the check's own clock, 60 times faster than real time, a pretend show of 14 s of "
            "that clock; the app's own schedule and settings untouched");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2],
            "[script, minutes of the check's clock: planned -> when the step really came]");
  EXPECT_EQ(lines[3],
            "0 work 1 1 (0.000); 0 start (0.000); 4.5 pause (4.500); 5.5 resume (5.500); 6.25 off "
            "(6.250); 7.25 on (7.250); 8.5 lock (8.500); 9.5 unlock (9.500); 10.25 play (10.250); "
            "10.5 reset (10.500); 10.75 range 1 2 (10.750); 10.75 mode random (10.750); 16 mode "
            "hourly (16.000); 19.5 end (19.500)");
  EXPECT_EQ(lines[5],
            "[shows: planned -> the timer fired, minutes of the check's clock; real ms late]");
  EXPECT_EQ(lines[6],
            "pomodoro, Work over          planned   1.000  fired   1.010  late   10.0 ms real");
  EXPECT_EQ(lines[13],
            "Play now                     planned  10.250  fired  10.250  late    0.0 ms real");
  EXPECT_EQ(lines[18], "");
  EXPECT_EQ(lines[19], "[verdict]");
  EXPECT_THAT(
      verdict_lines(result),
      ::testing::ElementsAre(
          "pomodoro: moments [1.0, 2.0, 3.0, 4.0, 6.0, 8.0, 10.0]; expected [1.0, 2.0, 3.0, 4.0, "
          "6.0, 8.0, 10.0] from the steps' real times (nominally [1.0, 2.0, 3.0, 4.0, 6.0, 8.0, "
          "10.0]), each within 0.01 min: OK",
          "the timer after each moment: 11 times, mean +10.0 ms, from +10.0 to +10.0 ms (each "
          "0-100 ms: OK)",
          "random: 3 shows, minutes after the last show [1.25, 1.49, 1.49], each within 1-2: OK",
          "every hour: [18.0], expected [18] (that clock's o'clock): OK",
          "no show while paused, off or locked: OK", "ALL: OK"));
  EXPECT_EQ(lines[26], "the timer fired 11 times; the check took 19.5 s real");
  EXPECT_EQ(lines[27], "");
  EXPECT_EQ(lines[28], "[the check's log]");
  EXPECT_EQ(lines[29], "min  0.000 (real   0.000 s) schedule: mode pomodoro, switch on");
}

TEST(CheckVerdict, EachFaultShowsInItsLineAndFailsTheWhole) {
  struct Case {
    std::string name;
    std::function<void(CheckRecord&)> spoil;
    std::size_t line;  // 0..4: pomodoro, timer, random, hourly, quiet
    std::string text;
  };
  // Some cases pick shows by position, so they depend on the order in correct_run: 0-6 pomodoro, 7
  // Play now, 8-10 random, 11 hourly. Offsets are in seconds of the check's clock: 7.2 s is 120
  // real ms, which lifts the mean to (10 * 10 + 120) / 11 = 20 ms.
  const std::vector<Case> cases{
      {"a show while locked",
       [](CheckRecord& r) {
         // Minute 9 lies between the lock at 8.5 and the unlock at 9.5.
         r.shows.push_back({"Play now", at_minute(9), at_minute(9)});
       },
       4, "no show while paused, off or locked: NO"},
      {"one moment 120 ms late", [](CheckRecord& r) { r.shows[8].fired = r.shows[8].moment + 7.2; },
       1,
       "the timer after each moment: 11 times, mean +20.0 ms, from +10.0 to +120.0 ms (each "
       "0-100 ms: NO)"},
      {"a fired time before its moment",
       [](CheckRecord& r) { r.shows[0].fired = r.shows[0].moment - 0.06; }, 1,
       "the timer after each moment: 11 times, mean +9.0 ms, from -1.0 to +10.0 ms (each "
       "0-100 ms: NO)"},
      {"a pomodoro moment 0.02 min off", [](CheckRecord& r) { r.shows[4].moment += 1.2; }, 0,
       "pomodoro: moments [1.0, 2.0, 3.0, 4.0, 6.02, 8.0, 10.0]; expected [1.0, 2.0, 3.0, 4.0, "
       "6.0, 8.0, 10.0] from the steps' real times (nominally [1.0, 2.0, 3.0, 4.0, 6.0, 8.0, "
       "10.0]), each within 0.01 min: WRONG"},
      {"an eighth pomodoro show",
       [](CheckRecord& r) {
         // The first seven moments still match, so this one fails on the extra show alone.
         r.shows.push_back({"pomodoro, Break over", at_minute(11), at_minute(11) + 0.6});
       },
       0,
       "pomodoro: moments [1.0, 2.0, 3.0, 4.0, 6.0, 8.0, 10.0, 11.0]; expected [1.0, 2.0, 3.0, "
       "4.0, 6.0, 8.0, 10.0] from the steps' real times (nominally [1.0, 2.0, 3.0, 4.0, 6.0, "
       "8.0, 10.0]), each within 0.01 min: WRONG"},
      {"the lock step lost",
       [](CheckRecord& r) {
         // Expected moments follow the recorded steps: the last one goes from 9 + (9.5 - 8.5) = 10
         // to 9 + 9.5 = 18.5, as if the lock had come at minute 0.
         std::erase_if(r.steps, [](const CheckStep& s) { return s.text == "lock"; });
       },
       0,
       "pomodoro: moments [1.0, 2.0, 3.0, 4.0, 6.0, 8.0, 10.0]; expected [1.0, 2.0, 3.0, 4.0, "
       "6.0, 8.0, 18.5] from the steps' real times (nominally [1.0, 2.0, 3.0, 4.0, 6.0, 8.0, "
       "10.0]), each within 0.01 min: WRONG"},
      {"no random show",
       [](CheckRecord& r) {
         // An empty list must not pass as "each within 1-2" merely because no wait breaks the
         // range.
         std::erase_if(r.shows, [](const CheckShow& s) { return s.label == "random"; });
       },
       2, "random: 0 shows, minutes after the last show [], each within 1-2: NO"},
      {"random shows too close",
       [](CheckRecord& r) { r.shows[9].moment = r.shows[9].fired = at_minute(12.2); }, 2,
       "random: 3 shows, minutes after the last show [1.25, 0.19, 2.80], each within 1-2: NO"},
      {"two hourly shows",
       [](CheckRecord& r) {
         // Two shows fail even though the first is exactly on the hour.
         r.shows.push_back({"hourly, 15:00", at_minute(19), at_minute(19)});
       },
       3, "every hour: [18.0, 19.0], expected [18] (that clock's o'clock): WRONG"},
      {"the hourly show off its o'clock", [](CheckRecord& r) { r.shows[11].moment += 0.001; }, 3,
       "every hour: [18.0], expected [18] (that clock's o'clock): WRONG"},
  };
  for (const auto& c : cases) {
    // A fresh record for each case keeps one fault from leaking into the next.
    CheckRecord record = correct_run();
    c.spoil(record);
    const CheckResult result = check_verdict(record, kSpeed, kStart, 11, 19.5);
    EXPECT_FALSE(result.ok) << c.name;
    const auto lines = verdict_lines(result);
    // Only the named line is compared, as a fault may spoil others: moving shows[4].moment by 1.2
    // s also puts its fired time 10 ms too early.
    EXPECT_EQ(lines[c.line], c.text) << c.name;
    EXPECT_EQ(lines[5], "ALL: SOMETHING IS WRONG (see above)") << c.name;
  }
}

TEST(CheckClock, BeginsEighteenMinutesBeforeTheNextLocalOclock) {
  // From 14:37:12 the next o'clock is 15:00, so the clock is set to 14:42, ahead of the time
  // given.
  EXPECT_DOUBLE_EQ(check_clock_start(k14h + 37 * 60 + 12, 0), k14h + 42 * 60);
  EXPECT_DOUBLE_EQ(check_clock_start(k14h, 0), k14h + 42 * 60);  // 14:00 itself: 15:00 is next
  // 19:30 local at +5:30: the next o'clock is 20:00 local, 14:30 UTC.
  EXPECT_DOUBLE_EQ(check_clock_start(k14h, 19800), k14h + 12 * 60);
}

// At 600 times real time the whole script takes about two seconds; the timing verdicts are the
// speed-60 run's business, this one checks that a real run records what the lines are made of.
TEST(CheckRun, AFastRunRecordsTheScriptTheShowsAndTheLog) {
  // The helper is tried on a good and a badly padded line first, since the loop at the end proves
  // nothing if it accepts everything.
  ASSERT_TRUE(prefixed(correct_run().log.front()));
  ASSERT_FALSE(prefixed("min 0.000 (real 0.000 s) unpadded"));
  // The offset of 0 makes local time UTC, so the hourly show is again labelled 15:00. At this
  // speed 0.01 min is a single real millisecond, which is why result.ok is not tested.
  const CheckResult result = check(
      600, [](Instant) { return 0.0; }, k14h);
  const auto& lines = result.lines;
  ASSERT_GE(lines.size(), 20u);
  EXPECT_THAT(lines[0], HasSubstr("600 times faster"));
  // Thirteen separators mean all 14 steps were recorded.
  EXPECT_EQ(std::count(lines[3].begin(), lines[3].end(), ';'), 13);
  EXPECT_THAT(lines[3], HasSubstr("19.5 end ("));
  EXPECT_THAT(lines, Contains(::testing::StartsWith("pomodoro, Work over ")));
  EXPECT_THAT(lines, Contains(::testing::StartsWith("hourly, 15:00 ")));
  EXPECT_THAT(lines, Contains(::testing::StartsWith(
                         fmt::format("the timer fired {} times; the check took ", result.fired))));

  const auto log = std::find(lines.begin(), lines.end(), "[the check's log]");
  ASSERT_NE(log, lines.end());
  ASSERT_NE(log + 1, lines.end());
  EXPECT_TRUE(prefixed(*(log + 1))) << *(log + 1);
  EXPECT_THAT(*(log + 1), ::testing::EndsWith(" schedule: mode pomodoro, switch on"));
  EXPECT_THAT(*(log + 2), ::testing::EndsWith(" pomodoro: ready, waits for Start (25 + 5 min)"));
  EXPECT_THAT(lines.back(), ::testing::EndsWith(" check: end"));
  // A run on time fires 11 shows; asking for at least eight leaves room for a few lost to thread
  // timing.
  EXPECT_GT(result.fired, 7u);
  for (auto line = log + 1; line != lines.end(); ++line) {
    // The one line allowed without a prefix. The show due at 10 lasts 14 s, to about 10.233, and
    // Play now comes at 10.25, under 2 real ms later, so a slightly late show can still be on.
    EXPECT_TRUE(prefixed(*line) || *line == "check: Play now: a show is on, ignored") << *line;
  }
}

}  // namespace
}  // namespace skydrift::schedule
