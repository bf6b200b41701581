// The schedule model on a clock moved by hand: texts, phases, stop-or-go, away, modes, draws.
#include "skydrift/schedule/schedule.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace skydrift::schedule {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Being a whole hour in UTC matters for the hourly cases: the next o'clock after this instant is
// 15:00 and not 14:00.
constexpr Instant k14h = 1794319200;  // 2026-11-10 14:00:00 UTC
// Instants and durations in the model are in seconds while settings are in minutes; this factor
// converts between them.
constexpr double kMin = 60;

// A model wired to hooks that record everything, on a clock the test moves.
struct Harness {
  Instant clock = k14h;
  // Takes the instant it is asked about and not the current clock, so a test can give a future
  // moment another offset than now has.
  std::function<double(Instant)> offset = [](Instant) { return 0.0; };
  std::vector<std::string> lines;
  std::vector<std::pair<std::string, Instant>> plays;
  std::vector<std::pair<double, double>> draws;
  // Zero makes each draw land on the lower bound, which is why the default range of 30-90 gives
  // 30.00 min in the expected lines.
  double draw_fraction = 0;  // where in [lo, hi) the draw lands
  bool busy = false;
  std::optional<std::string> quiet;
  int switched_on = 0;
  Schedule model;

  // The hooks capture `this` and read the fields at each call, so a test can change `clock`,
  // `busy`, `quiet` or `offset` between two operations and the model sees the new value.
  explicit Harness(bool enabled = true, ScheduleMode mode = ScheduleMode::pomodoro)
      : model(enabled, mode) {
    model.hooks.now = [this] { return clock; };
    model.hooks.local_offset = [this](Instant t) { return offset(t); };
    model.hooks.random_between = [this](double lo, double hi) {
      draws.emplace_back(lo, hi);
      return lo + draw_fraction * (hi - lo);
    };
    model.hooks.is_busy = [this] { return busy; };
    model.hooks.quiet = [this] { return quiet; };
    model.hooks.play = [this](const std::string& label, Instant moment) {
      plays.emplace_back(label, moment);
    };
    model.hooks.log = [this](const std::string& line) { lines.push_back(line); };
    model.hooks.switched_on = [this] { ++switched_on; };
  }
  // The hooks point at this very object. A copy's model would go on reading the clock and writing
  // the log of the original, so copying is ruled out.
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  // Empties the log as it returns it, so each expectation covers only the lines written since the
  // last call. Tests also call it just to throw away the lines of their set-up.
  std::vector<std::string> take() { return std::exchange(lines, {}); }
  void at(Instant t) { clock = t; }
  void advance(double seconds) { clock += seconds; }
};

// The match is exact: another case or a trailing space already makes the text unknown, and an
// unknown text, the empty one included, gives pomodoro and not an error.
TEST(ScheduleTexts, ModeFromTextIsExactAndFallsBackToPomodoro) {
  const std::vector<std::pair<std::string, ScheduleMode>> cases{
      {"pomodoro", ScheduleMode::pomodoro}, {"hourly", ScheduleMode::hourly},
      {"random", ScheduleMode::random},     {"Hourly", ScheduleMode::pomodoro},
      {"random ", ScheduleMode::pomodoro},  {"", ScheduleMode::pomodoro},
      {"weekly", ScheduleMode::pomodoro},
  };
  for (const auto& [text, mode] : cases) EXPECT_EQ(mode_from_text(text), mode) << text;
  EXPECT_EQ(mode_name(ScheduleMode::random), "random");
  EXPECT_EQ(run_name(schedule::Run::paused), "paused");
  EXPECT_EQ(phase_name(Phase::Break), "Break");
  EXPECT_EQ(phase_label(Phase::Break), "rest");
}

TEST(ScheduleTexts, DurationsRoundUpAndNeverGoNegative) {
  const std::vector<std::pair<double, std::string>> cases{
      {1500, "25:00"},
      {245, "4:05"},
      {0, "0:00"},
      {-3, "0:00"},
      {0.2, "0:01"},
      {59.5, "1:00"},
      {1499.9999999, "25:00"},
      {1500.0000003, "25:00"},
      {1500.01, "25:01"},
      {3600, "60:00"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(duration_text(seconds), text) << seconds;
}

// Fractions are cut off and not rounded: 9.2506 s gives .250, and 9.999 s still reads 09. The
// offset is added before the time of day is taken, so 01:00 UTC with an offset of -2 hours reads
// 23:00 of the day before.
TEST(ScheduleTexts, TimesOfDayAreLocalAndWrapAtMidnight) {
  struct Case {
    Instant t;
    double offset;
    std::string time, hour, millis;
  };
  const std::vector<Case> cases{
      {k14h + 5 * kMin + 9.2506, 0, "14:05:09", "14:05", "14:05:09.250"},
      {k14h + 5 * kMin + 9.999, 3600, "15:05:09", "15:05", "15:05:09.999"},
      {k14h - 13 * 3600, -7200, "23:00:00", "23:00", "23:00:00.000"},  // 01:00 UTC
      {k14h + 10 * 3600 + 30, 0, "00:00:30", "00:00", "00:00:30.000"},
      {k14h, 19800, "19:30:00", "19:30", "19:30:00.000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(time_text(c.t, c.offset), c.time);
    EXPECT_EQ(hour_text(c.t, c.offset), c.hour);
    EXPECT_EQ(time_with_millis_text(c.t, c.offset), c.millis);
  }
}

// The o'clock is found in local time and returned as an instant. At 14:15 UTC with +5:30 it is
// 19:45 local, so the answer is 20:00 local, which is 14:30 UTC. An instant already on the hour
// gives the next one, or a show would be scheduled again for the moment it has just played.
TEST(ScheduleTexts, NextOclockIsStrictlyLaterAndLocal) {
  struct Case {
    Instant t;
    double offset;
    Instant expected;
  };
  const std::vector<Case> cases{
      {k14h, 0, k14h + 3600},                       // at 14:00:00 exactly: 15:00
      {k14h - 0.1, 0, k14h},                        // 13:59:59.9
      {k14h - 3600 + 0.001, 0, k14h},               // 13:00:00.001
      {k14h + 15 * kMin, 19800, k14h + 30 * kMin},  // 19:45 local (+5:30): 20:00 local
      {k14h + 10 * kMin, -3600, k14h + 3600},       // 13:10 local: 14:00 local
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(next_oclock(c.t, c.offset), c.expected) << c.t;
}

TEST(ScheduleDraw, SplitMixFinaliserAndTheProcessWideDraw) {
  // The first input is the splitmix64 increment itself, so the expected value is the generator's
  // well-known first output for seed 0. This pins the constants and shifts of the mixing step.
  EXPECT_EQ(splitmix64_mix(0x9E3779B97F4A7C15ULL), 0xE220A8397B1DCDAFULL);
  EXPECT_EQ(splitmix64_mix(1), 0x5692161D100B05E5ULL);
  // Equal bounds give that bound. Tests elsewhere use this to get an exact moment out of the real
  // draw.
  EXPECT_EQ(draw_between(10, 10), 10);

  // Draws from several threads share the counter: all in range, and not all the same.
  std::vector<std::vector<double>> drawn(4);
  std::vector<std::thread> threads;
  // Each thread fills only its own vector, and the outer one is not resized while they run, so the
  // captured references stay valid without a lock. The values are read only after every join.
  for (auto& mine : drawn) {
    threads.emplace_back([&mine] {
      for (int i = 0; i < 500; ++i) mine.push_back(draw_between(30, 90));
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<double> distinct;
  for (const auto& mine : drawn) {
    for (double v : mine) {
      EXPECT_GE(v, 30);
      EXPECT_LT(v, 90);
      distinct.insert(v);
    }
  }
  // Of 2000 draws nearly all must differ. Were each of the four threads to repeat the same
  // sequence, there would be about 500 distinct values, far below this limit.
  EXPECT_GT(distinct.size(), 1900u);
}

TEST(ScheduleModel, NewWritesNothingAndHasTheDefaults) {
  Harness h(false, ScheduleMode::hourly);
  EXPECT_THAT(h.lines, IsEmpty());
  EXPECT_FALSE(h.model.enabled);
  EXPECT_EQ(h.model.mode, ScheduleMode::hourly);
  EXPECT_EQ(h.model.work_minutes, 25u);
  EXPECT_EQ(h.model.break_minutes, 5u);
  EXPECT_EQ(h.model.random_from, 30u);
  EXPECT_EQ(h.model.random_to, 90u);
  EXPECT_EQ(h.model.run, schedule::Run::ready);
  EXPECT_FALSE(h.model.next_moment());
}

// Moments are worked out and announced even with the switch off. For hourly and random the line
// then ends in "(once on)"; a ready pomodoro has no moment, so its line is the same either way.
TEST(ScheduleModel, AnnounceTellsTheModeAndWhetherItWaitsForTheSwitch) {
  struct Case {
    bool enabled;
    ScheduleMode mode;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases{
      {true,
       ScheduleMode::pomodoro,
       {"schedule: mode pomodoro, switch on", "pomodoro: ready, waits for Start (25 + 5 min)"}},
      {false,
       ScheduleMode::pomodoro,
       {"schedule: mode pomodoro, switch off", "pomodoro: ready, waits for Start (25 + 5 min)"}},
      {true,
       ScheduleMode::hourly,
       {"schedule: mode hourly, switch on", "hourly: next show at 15:00"}},
      {false,
       ScheduleMode::hourly,
       {"schedule: mode hourly, switch off", "hourly: next show at 15:00 (once on)"}},
      {true,
       ScheduleMode::random,
       {"schedule: mode random, switch on",
        "random: next in 30.00 min (30-90), at 14:30:00, mode on"}},
      {false,
       ScheduleMode::random,
       {"schedule: mode random, switch off",
        "random: next in 30.00 min (30-90), at 14:30:00, mode on (once on)"}},
  };
  for (const auto& c : cases) {
    Harness h(c.enabled, c.mode);
    h.model.announce();
    EXPECT_EQ(h.take(), c.lines);
  }
}

TEST(ScheduleModel, FromSettingsWritesOnlyWhatDiffersFromTheDefaults) {
  Harness h;
  // The settings build a separate model that is given the harness's hooks, so its lines land in
  // `h` and it reads the same clock.
  Schedule same = Schedule::from_settings({}, h.model.hooks, 60);
  EXPECT_THAT(h.take(), IsEmpty());
  EXPECT_EQ(same.mode, ScheduleMode::pomodoro);

  Schedule changed = Schedule::from_settings({.mode = "random",
                                              .enabled = false,
                                              .work_minutes = 50,
                                              .break_minutes = 10,
                                              .random_from = 10,
                                              .random_to = 20},
                                             h.model.hooks, 45);
  // The minutes line comes before the random one, and the draw at fraction 0 takes the lower
  // bound: 10 minutes from 14:00 is 14:10:00. The mode and the switch differ from the defaults too
  // but write no line of their own here.
  EXPECT_THAT(h.take(), ElementsAre("pomodoro: 50 + 10 min",
                                    "random: next in 10.00 min (10-20), at 14:10:00, new range"));
  EXPECT_FALSE(changed.enabled);
  EXPECT_EQ(changed.late_limit, 45);
  EXPECT_EQ(Schedule::from_settings({.mode = "Random"}, h.model.hooks, 60).mode,
            ScheduleMode::pomodoro);
}

TEST(SchedulePomodoro, PhasesAlternateAndKeepTheirRhythm) {
  Harness h;
  h.model.start();
  EXPECT_THAT(h.take(), ElementsAre("pomodoro: Start, work 25 min",
                                    "pomodoro: Work runs, 25:00 left, until 14:25:00"));
  EXPECT_EQ(h.model.next_moment(), k14h + 25 * kMin);

  // Half a second before the end nothing may happen. The remaining half second then lands exactly
  // on the moment, which already counts as due.
  h.advance(25 * kMin - 0.5);
  h.model.tick();
  EXPECT_THAT(h.take(), IsEmpty());

  h.advance(0.5);
  h.model.tick();
  EXPECT_THAT(h.take(), ElementsAre("pomodoro: Work is over, Break 5:00 until 14:30:00",
                                    "show: pomodoro, Work over (0.000 s after its moment)"));

  h.advance(5 * kMin + 0.25);  // a little late: the next phase still counts from 14:30
  h.model.tick();
  EXPECT_THAT(h.take(), ElementsAre("pomodoro: Break is over, Work 25:00 until 14:55:00",
                                    "show: pomodoro, Break over (0.250 s after its moment)"));
  // The label comes with the planned moment, not the time it was found: the second play carries
  // 14:30:00 although the tick came a quarter of a second later.
  EXPECT_THAT(
      h.plays,
      ElementsAre(std::pair<std::string, Instant>{"pomodoro, Work over", k14h + 25 * kMin},
                  std::pair<std::string, Instant>{"pomodoro, Break over", k14h + 30 * kMin}));
  EXPECT_EQ(h.model.phase, Phase::Work);
}

// The limit of 60 s is inclusive, so 60 still plays and 61 does not. The rhythm is kept either way
// as long as the next phase would not be over too: 61 s late, the break still ends 5 minutes after
// the planned end. At 30 minutes late that break is gone, so a new one starts from now and ends at
// 30 + 5 = 35 minutes.
TEST(SchedulePomodoro, LateLimitDecidesWhetherAFoundPhaseEndPlays) {
  struct Case {
    double late;
    Instant break_end;
    std::string show_line;
  };
  const Instant end = k14h + 25 * kMin;
  const std::vector<Case> cases{
      {0, end + 5 * kMin, "show: pomodoro, Work over (0.000 s after its moment)"},
      {20, end + 5 * kMin, "show: pomodoro, Work over (20.000 s after its moment)"},
      {60, end + 5 * kMin, "show: pomodoro, Work over (60.000 s after its moment)"},
      {61, end + 5 * kMin,
       "show: pomodoro, Work over: not played, found 61 s after its moment (an unannounced "
       "sleep?)"},
      // The whole break was missed: it ends 5 minutes after the phase end was found.
      {30 * kMin, end + 35 * kMin,
       "show: pomodoro, Work over: not played, found 1800 s after its moment (an unannounced "
       "sleep?)"},
  };
  for (const auto& c : cases) {
    Harness h;
    h.model.start();
    h.take();
    h.at(end + c.late);
    h.model.tick();
    const auto lines = h.take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], c.show_line);
    EXPECT_DOUBLE_EQ(*h.model.until, c.break_end) << c.late;
    EXPECT_EQ(h.plays.size(), c.late <= 60 ? 1u : 0u) << c.late;
  }
}

// The reasons have an order: lateness is checked first, then a show already on, then the quiet
// text. With all three true at 90 s late, only the lateness is reported. The phase changes in
// every case, so a skipped show does not hold up the schedule.
TEST(SchedulePomodoro, SkippedShowsTellWhyAndTheScheduleMovesOn) {
  struct Case {
    bool busy;
    std::optional<std::string> quiet;
    double late;
    std::string line;
  };
  const std::vector<Case> cases{
      {true, std::nullopt, 1, "show: pomodoro, Work over: skipped, a show is on"},
      {false, "presentation mode", 1, "show: pomodoro, Work over: skipped, presentation mode"},
      {true, "presentation mode", 1, "show: pomodoro, Work over: skipped, a show is on"},
      {true, "presentation mode", 90,
       "show: pomodoro, Work over: not played, found 90 s after its moment (an unannounced "
       "sleep?)"},
  };
  for (const auto& c : cases) {
    Harness h;
    h.busy = c.busy;
    h.quiet = c.quiet;
    h.model.start();
    h.take();
    h.at(k14h + 25 * kMin + c.late);
    h.model.tick();
    EXPECT_EQ(h.take().back(), c.line);
    EXPECT_THAT(h.plays, IsEmpty());
    EXPECT_EQ(h.model.phase, Phase::Break);
  }
}

TEST(SchedulePomodoro, NewMinutesApplyFromTheNextPhase) {
  Harness h;
  // Setting the values already in force writes nothing, so settings can be applied again without
  // filling the log.
  h.model.set_pomodoro_minutes(25, 5);
  EXPECT_THAT(h.take(), IsEmpty());
  h.model.set_pomodoro_minutes(50, 10);
  EXPECT_THAT(h.take(), ElementsAre("pomodoro: 50 + 10 min"));

  h.model.start();
  h.take();
  h.model.set_pomodoro_minutes(1, 2);
  EXPECT_THAT(h.take(), ElementsAre("pomodoro: 1 + 2 min, from the next phase"));
  // The running phase keeps the end it was given at Start. The new break length first counts when
  // work is over: 14:50 plus 2 minutes is 14:52.
  EXPECT_DOUBLE_EQ(*h.model.until, k14h + 50 * kMin);
  h.at(k14h + 50 * kMin);
  h.model.tick();
  EXPECT_EQ(h.take().front(), "pomodoro: Work is over, Break 2:00 until 14:52:00");

  // Out-of-range minutes are taken as they come.
  h.model.set_pomodoro_minutes(0, 100000);
  EXPECT_THAT(h.take(), ElementsAre("pomodoro: 0 + 100000 min, from the next phase"));
}

TEST(SchedulePomodoro, PauseResumeResetAndTheViewOfTheCountdown) {
  Harness h;
  h.model.start();
  h.advance(10 * kMin);
  EXPECT_DOUBLE_EQ(h.model.pomodoro_view().seconds_left, 15 * kMin);
  EXPECT_TRUE(h.model.pomodoro_view().ticking);
  h.take();

  h.model.pause();
  // Pausing turns the end time into a remaining time: 10 of 25 minutes have passed, so 15:00 is
  // kept. While paused this figure does not shrink, which the view a minute later confirms.
  EXPECT_THAT(h.take(), ElementsAre("pomodoro: Pause", "pomodoro: Work stands, 15:00 left"));
  h.advance(kMin);
  const PomodoroView paused = h.model.pomodoro_view();
  EXPECT_EQ(paused.run, schedule::Run::paused);
  EXPECT_FALSE(paused.ticking);
  EXPECT_DOUBLE_EQ(paused.seconds_left, 15 * kMin);

  // Resuming turns the remaining time back into an end: it is now 14:11 and 15 minutes are left,
  // which gives 14:26 and no longer 14:25.
  h.model.resume();
  EXPECT_THAT(h.take(),
              ElementsAre("pomodoro: Resume", "pomodoro: Work runs, 15:00 left, until 14:26:00"));
  h.model.reset();
  EXPECT_THAT(h.take(), ElementsAre("pomodoro: Reset, waits for Start"));
  EXPECT_EQ(h.model.run, schedule::Run::ready);
  EXPECT_FALSE(h.model.next_moment());
  EXPECT_EQ(h.model.pomodoro_view().seconds_left, 0);
}

// Each case runs `before` to reach a state, throws its lines away, and then runs the operation
// that has no effect there. The log, the run state and the next moment must all stay as they were,
// so an ignored call cannot shift a countdown unseen.
TEST(SchedulePomodoro, ActionsOutOfPlaceAreIgnoredInSilence) {
  using Act = std::function<void(Schedule&)>;
  const Act nothing = [](Schedule&) {};
  const Act start = [](Schedule& s) { s.start(); };
  struct Case {
    std::string name;
    Act before, ignored;
  };
  const std::vector<Case> cases{
      {"pause while ready", nothing, [](Schedule& s) { s.pause(); }},
      {"reset while ready", nothing, [](Schedule& s) { s.reset(); }},
      {"resume while ready", nothing, [](Schedule& s) { s.resume(); }},
      {"start while running", start, start},
      {"resume while running and on", start, [](Schedule& s) { s.resume(); }},
      {"pause while paused", [](Schedule& s) { s.start(), s.pause(); },
       [](Schedule& s) { s.pause(); }},
      {"start in mode hourly", [](Schedule& s) { s.set_mode(ScheduleMode::hourly); }, start},
      {"the same switch", nothing, [](Schedule& s) { s.set_enabled(true); }},
      {"the same mode", nothing, [](Schedule& s) { s.set_mode(ScheduleMode::pomodoro); }},
      {"the same minutes", nothing, [](Schedule& s) { s.set_pomodoro_minutes(25, 5); }},
      {"the same range", nothing, [](Schedule& s) { s.set_random_range(30, 90); }},
      {"back from nothing", nothing, [](Schedule& s) { s.back("lock"); }},
      {"away twice", [](Schedule& s) { s.away("lock"); }, [](Schedule& s) { s.away("lock"); }},
      {"clock changed outside hourly", start, [](Schedule& s) { s.clock_changed(); }},
      {"after a show outside random", start, [](Schedule& s) { s.after_show("Play now"); }},
  };
  for (const auto& c : cases) {
    Harness h;
    c.before(h.model);
    h.take();
    const schedule::Run run = h.model.run;
    const auto moment = h.model.next_moment();
    c.ignored(h.model);
    EXPECT_THAT(h.lines, IsEmpty()) << c.name;
    EXPECT_EQ(h.model.run, run) << c.name;
    EXPECT_EQ(h.model.next_moment(), moment) << c.name;
  }
}

// Stop-or-go: the lines in their order for every way in and out of a stop.
TEST(ScheduleStopOrGo, LinesComeInTheirOrder) {
  // `before` builds the state and its lines are discarded; `lines` is the complete log of `act`
  // alone. Both take the whole harness because many cases also have to move the clock.
  struct Case {
    std::string name;
    bool enabled;
    ScheduleMode mode;
    std::function<void(Harness&)> before;
    std::function<void(Harness&)> act;
    std::vector<std::string> lines;
    // Counts the calls of the hook that reports the model turning the switch on by itself, through
    // Start or Resume while off. Turning it on with `set_enabled` does not call the hook, so those
    // cases keep 0.
    int switched_on = 0;
  };
  const std::vector<Case> cases{
      {"switch off while a phase ticks",
       true,
       ScheduleMode::pomodoro,
       [](Harness& h) { h.model.start(), h.advance(65); },
       [](Harness& h) { h.model.set_enabled(false); },
       {"switch: off", "pomodoro: Work stands, 23:55 left", "shows: stopped (off)"}},
      {"switch on again: the same rest",
       true,
       ScheduleMode::pomodoro,
       [](Harness& h) {
         // At 65 s there are 23:55 left. Ten minutes with the switch off take nothing away, so at
         // 14:11:05 the phase goes on with 23:55 and ends at 14:35:00.
         h.model.start(), h.advance(65), h.model.set_enabled(false), h.advance(600);
       },
       [](Harness& h) { h.model.set_enabled(true); },
       {"switch: on", "pomodoro: Work runs, 23:55 left, until 14:35:00"}},
      {"away while off",
       false,
       ScheduleMode::pomodoro,
       [](Harness&) {},
       [](Harness& h) { h.model.away("lock"); },
       {"away: lock (lock)"}},
      {"away while a phase ticks",
       true,
       ScheduleMode::pomodoro,
       [](Harness& h) { h.model.start(), h.advance(60); },
       [](Harness& h) { h.model.away("lock"); },
       {"away: lock (lock)", "pomodoro: Work stands, 24:00 left", "shows: stopped (away)"}},
      {"a second reason",
       true,
       ScheduleMode::pomodoro,
       [](Harness& h) { h.model.away("sleep"); },
       [](Harness& h) { h.model.away("lock"); },
       {"away: lock (lock, sleep)"}},
      {"back while another reason holds",
       true,
       ScheduleMode::pomodoro,
       [](Harness& h) { h.model.away("sleep"), h.model.away("lock"); },
       [](Harness& h) { h.model.back("lock"); },
       {"back: lock (still away: sleep)"}},
      {"start while away",
       true,
       ScheduleMode::pomodoro,
       [](Harness& h) { h.model.away("lock"); },
       [](Harness& h) { h.model.start(); },
       {"pomodoro: Start, work 25 min (stands until back)"}},
      {"back after a start while away",
       true,
       ScheduleMode::pomodoro,
       [](Harness& h) { h.model.away("lock"), h.model.start(), h.advance(120); },
       [](Harness& h) { h.model.back("lock"); },
       {"back: lock", "pomodoro: Work runs, 25:00 left, until 14:27:00"}},
      {"start while off",
       false,
       ScheduleMode::pomodoro,
       [](Harness&) {},
       [](Harness& h) { h.model.start(); },
       {"Start while off: the switch goes on", "switch: on", "pomodoro: Start, work 25 min",
        "pomodoro: Work runs, 25:00 left, until 14:25:00"},
       1},
      {"start while off and away",
       false,
       ScheduleMode::pomodoro,
       [](Harness& h) { h.model.away("screens"); },
       [](Harness& h) { h.model.start(); },
       {"Start while off: the switch goes on", "switch: on",
        "pomodoro: Start, work 25 min (stands until back)"},
       1},
      {"resume while running with the switch off",
       true,
       ScheduleMode::pomodoro,
       [](Harness& h) { h.model.start(), h.advance(60), h.model.set_enabled(false); },
       [](Harness& h) { h.model.resume(); },
       {"Resume while off: the switch goes on", "switch: on",
        "pomodoro: Work runs, 24:00 left, until 14:25:00"},
       1},
      {"resume while paused with the switch off",
       true,
       ScheduleMode::pomodoro,
       [](Harness& h) { h.model.start(), h.model.pause(), h.model.set_enabled(false); },
       [](Harness& h) { h.model.resume(); },
       {"Resume while off: the switch goes on", "switch: on", "pomodoro: Resume",
        "pomodoro: Work runs, 25:00 left, until 14:25:00"},
       1},
      {"hourly: back after its o'clock went by",
       true,
       ScheduleMode::hourly,
       [](Harness& h) {
         // Announced at 13:30, the moment is 14:00. The return comes at 14:10, so that show is
         // reported as missed and not played, and the next is 15:00.
         h.at(k14h - 30 * kMin), h.model.announce(), h.model.away("sleep"), h.at(k14h + 10 * kMin);
       },
       [](Harness& h) { h.model.back("sleep"); },
       {"back: sleep", "hourly: 14:00 went by meanwhile, not played",
        "hourly: next show at 15:00"}},
      {"hourly: back before its o'clock",
       true,
       ScheduleMode::hourly,
       [](Harness& h) {
         // Here the return comes at 13:31, before the moment, so nothing was missed and 14:00
         // still stands.
         h.at(k14h - 30 * kMin), h.model.announce(), h.model.away("sleep"), h.advance(60);
       },
       [](Harness& h) { h.model.back("sleep"); },
       {"back: sleep", "hourly: next show at 14:00"}},
      {"random: back before its moment",
       true,
       ScheduleMode::random,
       [](Harness& h) { h.model.announce(), h.model.away("lock"), h.advance(10 * kMin); },
       [](Harness& h) { h.model.back("lock"); },
       {"back: lock", "random: the next moment is still ahead, kept"}},
      {"random: back after its moment",
       true,
       ScheduleMode::random,
       [](Harness& h) { h.model.announce(), h.model.away("lock"), h.advance(40 * kMin); },
       [](Harness& h) { h.model.back("lock"); },
       {"back: lock", "random: its moment went by meanwhile, not played",
        "random: next in 30.00 min (30-90), at 15:10:00, back"}},
      {"random: on with no moment yet",
       false,
       ScheduleMode::random,
       [](Harness&) {},
       [](Harness& h) { h.model.set_enabled(true); },
       {"switch: on", "random: next in 30.00 min (30-90), at 14:30:00, back"}},
      {"switch off while away: no second stop line",
       true,
       ScheduleMode::pomodoro,
       [](Harness& h) { h.model.away("lock"); },
       [](Harness& h) { h.model.set_enabled(false); },
       {"switch: off"}},
  };
  for (const auto& c : cases) {
    Harness h(c.enabled, c.mode);
    c.before(h);
    h.take();
    // Counts from here, so a switch-on during `before` would not be mistaken for one made by
    // `act`.
    const int switched_before = h.switched_on;
    c.act(h);
    EXPECT_EQ(h.take(), c.lines) << c.name;
    EXPECT_EQ(h.switched_on - switched_before, c.switched_on) << c.name;
  }
}

TEST(ScheduleStopOrGo, TheRandomMomentIsKeptWhileAheadAndTheCountdownStands) {
  Harness h(true, ScheduleMode::random);
  h.model.announce();
  const Instant moment = *h.model.random_next;
  h.model.away("lock");
  // The stored moment survives, but `next_moment` hides it while somebody is away, so a timer that
  // asks has nothing to wait for.
  EXPECT_FALSE(h.model.next_moment());
  h.advance(10 * kMin);
  h.model.tick();
  EXPECT_THAT(h.plays, IsEmpty());
  h.model.back("lock");
  EXPECT_EQ(h.model.next_moment(), moment);

  Harness p;
  p.model.start();
  p.advance(5 * kMin);
  p.model.away("screens");
  p.advance(3 * 3600);  // time does not pass for a standing phase
  p.model.back("screens");
  // Five of 25 minutes had run, so 20 are left after the three hours away. A random moment behaves
  // the other way round: it is a fixed instant and does not move while the schedule stands.
  EXPECT_DOUBLE_EQ(*p.model.until, p.clock + 20 * kMin);
}

// The second "lock" adds neither an entry nor a line, so the last line written is the one for
// "screensaver". In byte order "screens" comes before "screensaver", since a text sorts ahead of a
// longer one that begins with it.
TEST(ScheduleAway, ReasonsAreASetInByteOrder) {
  Harness h;
  for (const char* reason : {"sleep", "screens", "lock", "session", "screensaver", "lock"}) {
    h.model.away(reason);
  }
  EXPECT_THAT(h.model.away_list(),
              ElementsAre("lock", "screens", "screensaver", "session", "sleep"));
  EXPECT_EQ(h.take().back(), "away: screensaver (lock, screens, screensaver, session, sleep)");
  EXPECT_TRUE(h.model.is_away("session"));
  EXPECT_FALSE(h.model.is_away("test-lock"));
  h.model.back("sleep");
  EXPECT_THAT(h.take(),
              ElementsAre("back: sleep (still away: lock, screens, screensaver, session)"));
}

TEST(ScheduleHourly, ShowsOnTheHourAndSkipsMissedHours) {
  Harness h(true, ScheduleMode::hourly);
  h.at(k14h - 1);
  h.model.announce();
  h.take();
  h.model.tick();
  EXPECT_THAT(h.take(), IsEmpty());
  h.at(k14h);
  h.model.tick();
  EXPECT_THAT(h.take(), ElementsAre("show: hourly, 14:00 (0.000 s after its moment)",
                                    "hourly: next show at 15:00"));
  EXPECT_THAT(h.plays, ElementsAre(std::pair<std::string, Instant>{"hourly, 14:00", k14h}));

  // From 15:00 to 16:20 is 80 minutes, or 4800 s, far over the late limit. Only the stored moment
  // is reported; the next one is then counted from the current time, which passes over 16:00
  // without a line.
  h.at(k14h + 2 * 3600 + 20 * kMin);  // 16:20: 15:00 and 16:00 are not played one by one
  h.model.tick();
  EXPECT_THAT(h.take(),
              ElementsAre("show: hourly, 15:00: not played, found 4800 s after its moment (an "
                          "unannounced sleep?)",
                          "hourly: next show at 17:00"));
  EXPECT_EQ(h.model.next_moment(), k14h + 3 * 3600);
}

// The offset is looked up for the moment itself when its hour is written. In autumn the search
// starts from 02:30 local and finds 03:00 at the old offset; that instant lies after the change,
// so both the announcement and the label say 02:00.
TEST(ScheduleHourly, FollowsTheTimeZoneAcrossAnOffsetChange) {
  // Local time goes from UTC+1 to UTC+2 (spring) or from UTC+2 to UTC+1 (autumn) at 01:00 UTC.
  const Instant change = k14h - 13 * 3600;
  struct Case {
    double before, after;
    std::string announced, label, next;
    Instant next_moment;
  };
  const std::vector<Case> cases{
      // 02:00 local never comes in spring: the o'clock after 01:30 is 01:00 UTC, 03:00 local.
      {3600, 7200, "hourly: next show at 03:00", "show: hourly, 03:00 (0.000 s after its moment)",
       "hourly: next show at 04:00", change + 3600},
      // In autumn 03:00 local is 01:00 UTC, which reads 02:00 once the clocks went back.
      {7200, 3600, "hourly: next show at 02:00", "show: hourly, 02:00 (0.000 s after its moment)",
       "hourly: next show at 03:00", change + 3600},
  };
  for (const auto& c : cases) {
    Harness h(true, ScheduleMode::hourly);
    // `c` is captured by reference, which works because the harness that holds this function lives
    // only inside the same turn of the loop.
    h.offset = [&c, change](Instant t) { return t < change ? c.before : c.after; };
    h.at(change - 30 * kMin);
    h.model.announce();
    EXPECT_EQ(h.take().back(), c.announced);
    EXPECT_EQ(h.model.next_moment(), change);
    h.at(change);
    h.model.tick();
    EXPECT_THAT(h.take(), ElementsAre(c.label, c.next));
    EXPECT_EQ(h.model.next_moment(), c.next_moment);
  }
}

TEST(ScheduleHourly, ClockChangedMovesOnlyTheHourlyMoment) {
  Harness h(true, ScheduleMode::hourly);
  h.model.announce();
  h.take();
  h.model.clock_changed();
  EXPECT_THAT(h.take(), IsEmpty());   // same o'clock: nothing to say
  h.at(k14h + 2 * 3600 + 20 * kMin);  // the clock was set forward to 16:20
  h.model.clock_changed();
  EXPECT_THAT(h.take(), ElementsAre("hourly: the clock changed, next show at 17:00"));
  // The text is the same as before but the instant is not: 17:00 in the new zone is 16:30 UTC,
  // half an hour earlier. So a line is written when the moment moves, even if the hour it names
  // does not.
  h.offset = [](Instant) { return 1800.0; };  // a new zone half an hour ahead: 16:50 local
  h.model.clock_changed();
  EXPECT_THAT(h.take(), ElementsAre("hourly: the clock changed, next show at 17:00"));
  EXPECT_EQ(h.model.next_moment(), k14h + 2 * 3600 + 30 * kMin);

  // A pomodoro phase and a random moment are instants: a clock set forward finds them late.
  for (ScheduleMode mode : {ScheduleMode::pomodoro, ScheduleMode::random}) {
    Harness other(true, mode);
    other.model.announce();
    // Start has an effect in pomodoro mode only; in random mode it is ignored, and the moment
    // drawn by `announce` stays the one under test.
    other.model.start();
    const auto moment = other.model.next_moment();
    other.take();
    other.advance(3600);
    other.model.clock_changed();
    EXPECT_THAT(other.take(), IsEmpty());
    EXPECT_EQ(other.model.next_moment(), moment);
    other.model.tick();
    // An hour forward leaves the phase end at 14:25 and the random moment at 14:30 both more than
    // 60 s late. In pomodoro mode the line about the phase change comes first, so the "not played"
    // line is at index 1 there and at index 0 for random.
    EXPECT_THAT(other.take()[mode == ScheduleMode::pomodoro ? 1 : 0],
                ::testing::HasSubstr("not played, found"));
  }
}

// A range given backwards is put in order for the draw alone. The log line and the stored fields
// keep what was given, so 90 and 30 are still shown as 90-30. With 10-20 and a fraction of 0.5 the
// draw gives 15 minutes; a quarter of the range 0-1 is 15 seconds.
TEST(ScheduleRandom, RangesAreOrderedForTheDrawOnly) {
  struct Case {
    std::uint32_t from, to;
    double fraction;
    std::pair<double, double> drawn;
    std::string line;
  };
  const std::vector<Case> cases{
      {90, 30, 0, {30, 90}, "random: next in 30.00 min (90-30), at 14:30:00, new range"},
      {10, 20, 0.5, {10, 20}, "random: next in 15.00 min (10-20), at 14:15:00, new range"},
      {10, 10, 0.9, {10, 10}, "random: next in 10.00 min (10-10), at 14:10:00, new range"},
      {0, 1, 0.25, {0, 1}, "random: next in 0.25 min (0-1), at 14:00:15, new range"},
  };
  for (const auto& c : cases) {
    Harness h(false, ScheduleMode::random);  // a new range draws even while stopped
    h.draw_fraction = c.fraction;
    h.model.set_random_range(c.from, c.to);
    EXPECT_THAT(h.draws, ElementsAre(c.drawn));
    EXPECT_THAT(h.take(), ElementsAre(c.line));
    EXPECT_EQ(h.model.random_from, c.from);
    EXPECT_EQ(h.model.random_to, c.to);
  }
  // Outside random mode a new range causes no draw and no line, as there is no random moment to
  // replace.
  Harness pomodoro;
  pomodoro.model.set_random_range(90, 30);
  EXPECT_THAT(pomodoro.lines, IsEmpty());
  EXPECT_THAT(pomodoro.draws, IsEmpty());
}

TEST(ScheduleRandom, TheNextIntervalCountsFromTheShowWithTheOwnDraw) {
  Harness h(true, ScheduleMode::random);
  // The harness's draw is replaced by the model's real one. With both bounds at 10 it can only
  // return 10, so exact times can still be expected.
  h.model.hooks.random_between = draw_between;
  h.model.set_random_range(10, 10);
  EXPECT_EQ(h.model.random_next, k14h + 10 * kMin);
  h.at(k14h + 10 * kMin + 5);
  h.model.tick();
  EXPECT_THAT(h.take(),
              ElementsAre("random: next in 10.00 min (10-10), at 14:10:00, new range",
                          "show: random (5.000 s after its moment)",
                          "random: next in 10.00 min (10-10), at 14:20:05, after the last one"));
  // The show came 5 s late and the next interval starts from the show, giving 14:20:05. A random
  // schedule therefore shifts with each delay, whereas pomodoro phases keep to their planned ends.
  EXPECT_EQ(h.model.random_next, k14h + 20 * kMin + 5);

  // A show from elsewhere also draws a new moment, counted from now. The clock has not moved since
  // the last one, so the same 14:20:05 comes out again and only the reason in the line differs.
  h.model.after_show("Play now");
  EXPECT_THAT(h.take(),
              ElementsAre("random: next in 10.00 min (10-10), at 14:20:05, after Play now"));
}

TEST(ScheduleModes, SetModeStartsTheNewModeAfresh) {
  Harness h;
  h.model.start();
  h.take();
  h.model.set_mode(ScheduleMode::hourly);
  EXPECT_THAT(h.take(), ElementsAre("mode: pomodoro -> hourly", "hourly: next show at 15:00"));
  // Leaving pomodoro clears the phase completely: it is neither running nor paused, and no end or
  // remaining time is left that could come back on a later return to this mode.
  EXPECT_EQ(h.model.run, schedule::Run::ready);
  EXPECT_FALSE(h.model.until);
  EXPECT_EQ(h.model.left, 0);

  h.model.set_enabled(false);
  h.take();
  h.model.set_mode(ScheduleMode::random);
  EXPECT_THAT(h.take(),
              ElementsAre("mode: hourly -> random",
                          "random: next in 30.00 min (30-90), at 14:30:00, mode on (once on)"));
  // Each mode has its own stored moment, and the one being left is cleared. A moment left behind
  // would be overdue if the mode were chosen again later.
  EXPECT_FALSE(h.model.hourly_next);
  h.model.set_mode(ScheduleMode::pomodoro);
  EXPECT_THAT(h.take(), ElementsAre("mode: random -> pomodoro",
                                    "pomodoro: ready, waits for Start (25 + 5 min)"));
  EXPECT_FALSE(h.model.random_next);
}

// With a phase end one second overdue, the operations that tick first play it before their
// own lines (even when the operation itself is then ignored); the others leave it for `tick`.
TEST(ScheduleModel, OperationsThatTickFirstPlayADueMomentFirst) {
  const std::string show = "show: pomodoro, Work over (1.000 s after its moment)";
  struct Case {
    std::string name;
    std::function<void(Schedule&)> act;
    bool ticks;
  };
  const std::vector<Case> cases{
      {"set_enabled", [](Schedule& s) { s.set_enabled(false); }, true},
      {"start (ignored)", [](Schedule& s) { s.start(); }, true},
      {"pause", [](Schedule& s) { s.pause(); }, true},
      {"resume (ignored)", [](Schedule& s) { s.resume(); }, true},
      {"reset", [](Schedule& s) { s.reset(); }, true},
      {"away", [](Schedule& s) { s.away("lock"); }, true},
      {"set_mode", [](Schedule& s) { s.set_mode(ScheduleMode::hourly); }, true},
      {"set_pomodoro_minutes", [](Schedule& s) { s.set_pomodoro_minutes(10, 10); }, false},
      {"set_random_range", [](Schedule& s) { s.set_random_range(1, 2); }, false},
      {"clock_changed", [](Schedule& s) { s.clock_changed(); }, false},
      {"after_show", [](Schedule& s) { s.after_show("Play now"); }, false},
      {"back", [](Schedule& s) { s.back("lock"); }, false},
  };
  for (const auto& c : cases) {
    Harness h;
    h.model.start();
    h.take();
    // One second after the end of work is within the late limit, so a tick from this state plays
    // the show. A missing play therefore means that the operation did not tick.
    h.at(k14h + 25 * kMin + 1);
    c.act(h.model);
    const auto lines = h.take();
    if (c.ticks) {
      ASSERT_GE(lines.size(), 2u) << c.name;
      EXPECT_EQ(lines[0], "pomodoro: Work is over, Break 5:00 until 14:30:00") << c.name;
      EXPECT_EQ(lines[1], show) << c.name;
      EXPECT_EQ(h.plays.size(), 1u) << c.name;
    } else {
      // The overdue show must not have been played, but other lines are allowed, as some of these
      // operations write one of their own.
      EXPECT_THAT(lines, ::testing::Not(::testing::Contains(show))) << c.name;
      EXPECT_THAT(h.plays, IsEmpty()) << c.name;
    }
  }
}

// Without the tick at the start of `set_mode`, the 14:00 show would vanish together with the
// hourly moment it clears. `lines[1]`, not compared here, is the hourly line that follows the
// show, which is why the mode line is expected at index 2.
TEST(ScheduleModes, SetModeTicksFirstSoADueMomentIsNotLost) {
  Harness h(true, ScheduleMode::hourly);
  h.at(k14h - 10);
  h.model.announce();
  h.take();
  h.at(k14h + 1);
  h.model.set_mode(ScheduleMode::random);
  const auto lines = h.take();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "show: hourly, 14:00 (1.000 s after its moment)");
  EXPECT_EQ(lines[2], "mode: hourly -> random");
}

}  // namespace
}  // namespace skydrift::schedule
