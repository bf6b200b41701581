// The schedule driver: change operations, queries, and the timer thread on a fast clock.
// Time bounds are generous (a loaded machine may be slow); no test needs an idle machine.
#include "skydrift/schedule/driver.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// After windows.h.
#include <tlhelp32.h>

#include <cwchar>
#endif

namespace skydrift::schedule {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Steady = std::chrono::steady_clock;

// The value is a whole multiple of 3600 with an offset of zero, so it is itself an o'clock. The
// tests count on that: 25 minutes later is written 14:25:00, and the hourly moment after 13:59 is
// exactly this instant.
constexpr Instant k14h = 1794319200;  // 2026-11-10 14:00:00 UTC
// Only a failing test uses this time up, because a wait returns as soon as its predicate holds.
// Shortening it saves nothing on a passing run and makes a loaded machine fail more easily.
constexpr auto kPatience = 20s;       // how long a test waits for the thread at most

// A clock that runs `speed` times faster than real time from `base`, and can jump.
struct FastClock {
  // Taken when the clock is constructed, a little before the rig sets `speed` and `base`. Both are
  // plain fields, so they must be set before the timer thread exists and left alone afterwards.
  Steady::time_point began = Steady::now();
  Instant base = k14h;
  double speed = 1;
  // Atomic because a test writes it while the timer thread may be reading the clock. It is in
  // seconds of the clock and is not multiplied by `speed`, so 61 moves the reading by 61 seconds
  // at any speed.
  std::atomic<double> jump{0};

  double real() const { return std::chrono::duration<double>(Steady::now() - began).count(); }
  // With speed 600, 0.1 real seconds add 60 to the reading, which is how a one-minute phase passes
  // in a tenth of a second. With speed 0 the reading stays at `base` until `jump` is set.
  Instant now() const { return base + real() * speed + jump.load(); }
};

// Everything the hooks saw, safe to share with the timer thread.
struct Recorder {
  std::mutex mutex;
  std::condition_variable seen;
  std::vector<std::string> lines;   // the model's and the driver's log
  std::vector<std::string> events;  // "prepare", "play", "drop" in their order
  std::vector<std::pair<std::string, Instant>> plays;
  std::vector<Instant> played_at;  // the clock at each play
  std::vector<Instant> prepared;
  std::vector<double> prepared_real;  // real seconds of the clock at each prepare
  int drops = 0;
  int changed = 0;
  int switched_on = 0;
  int probes = 0;
  // Tests fill this before they spawn the thread, which is why they assign it without the mutex.
  // After that the probe hook reads it under the mutex from the timer thread.
  std::vector<AwayFact> facts;
  // Atomic rather than guarded by `mutex`, since the `is_busy` hook loads it without taking the
  // lock.
  std::atomic<bool> busy{false};

  // Runs the change under the mutex, then notifies with the mutex released so a woken waiter can
  // take it at once. The mutex is not recursive, so `change` must not call `note`, `read` or
  // `wait_for` itself.
  template <class F>
  void note(F&& change) {
    {
      std::lock_guard lock(mutex);
      change();
    }
    seen.notify_all();
  }
  // The predicate runs with the mutex held, so it reads the fields directly and must not go
  // through `read`. The result is the predicate's last value, which makes a time-out show up as
  // false in the caller's ASSERT_TRUE.
  template <class Pred>
  bool wait_for(Pred&& done) {
    std::unique_lock lock(mutex);
    return seen.wait_for(lock, kPatience, done);
  }
  // The plain `auto` return type drops references, so a caller that returns a vector field gets a
  // copy made under the lock and can inspect it while the timer thread goes on recording.
  template <class F>
  auto read(F&& get) {
    std::lock_guard lock(mutex);
    return get();
  }
  // Takes no lock of its own. Callers must already hold the mutex, which they do by calling it
  // from inside `wait_for` or `read`; locking here would deadlock them.
  bool logged(std::string_view start) {
    for (const auto& line : lines) {
      if (line.starts_with(start)) return true;
    }
    return false;
  }
};

// A driver with recording hooks; it is stopped, and its thread waited for, at the end.
struct Rig {
  // The hooks capture copies of these shared pointers, so the recorder, the clock and the lead
  // stay alive for as long as a hook can still be called, not merely until the rig's own members
  // are destroyed.
  std::shared_ptr<Recorder> rec = std::make_shared<Recorder>();
  std::shared_ptr<FastClock> clock = std::make_shared<FastClock>();
  std::shared_ptr<std::atomic<double>> lead = std::make_shared<std::atomic<double>>(0);
  std::shared_ptr<Driver> driver;

  Rig(const ScheduleSettings& settings, double speed, double ahead,
      const std::function<void(Schedule&)>& prepare_model = {}, double away_poll = 60,
      Instant base = k14h) {
    // Speed and base come before the model is built, because building it can already read the
    // clock: settings with a changed random range draw a moment counted from now.
    clock->speed = speed;
    clock->base = base;
    ScheduleHooks hooks;
    hooks.now = [clock = clock] { return clock->now(); };
    hooks.local_offset = [](Instant) { return 0.0; };
    hooks.is_busy = [rec = rec] { return rec->busy.load(); };
    hooks.play = [rec = rec, clock = clock](const std::string& label, Instant moment) {
      rec->note([&] {
        rec->plays.emplace_back(label, moment);
        rec->played_at.push_back(clock->now());
        rec->events.emplace_back("play");
      });
    };
    hooks.log = [rec = rec](const std::string& line) {
      rec->note([&] { rec->lines.push_back(line); });
    };
    hooks.switched_on = [rec = rec] { rec->note([&] { ++rec->switched_on; }); };
    // The last argument is the model's late limit in clock seconds. On a fast clock a small stall
    // looks huge: one real second at speed 600 is ten minutes. With 1e9 a slow machine delays
    // shows but does not turn them into "not played".
    Schedule model = Schedule::from_settings(settings, std::move(hooks), 1e9);
    // The model still belongs to this constructor here, so the callback may change it directly
    // without the driver's lock. Lines it logs are recorded too, and a test that compares the
    // whole log takes them away first.
    if (prepare_model) prepare_model(model);

    // The hooks are built before the driver exists, so `changed` gets an empty slot that is filled
    // after creation. The pointer in it is weak, since a shared one inside the driver's own hook
    // would keep the driver alive for ever.
    auto slot = std::make_shared<std::weak_ptr<Driver>>();
    DriverHooks driver_hooks;
    driver_hooks.prepare = [rec = rec, clock = clock](Instant moment) {
      rec->note([&] {
        rec->prepared.push_back(moment);
        rec->prepared_real.push_back(clock->real());
        rec->events.emplace_back("prepare");
      });
    };
    driver_hooks.drop_prepared = [rec = rec] {
      rec->note([&] {
        ++rec->drops;
        rec->events.emplace_back("drop");
      });
    };
    // `changed` runs with the driver's lock released: reading the driver from it must work.
    driver_hooks.changed = [rec = rec, slot] {
      // The driver is read before `note` takes the recorder's mutex, so this hook does not hold
      // that mutex while it waits for the driver's lock.
      if (auto self = slot->lock()) (void)self->pomodoro_view();
      rec->note([&] { ++rec->changed; });
    };
    driver_hooks.probe = [rec = rec] {
      // Locks by hand because the hook must return a value, and it does not notify. A test waiting
      // on `probes` therefore has its predicate checked again when another hook notifies, such as
      // `changed` after a pass.
      std::lock_guard lock(rec->mutex);
      ++rec->probes;
      return rec->facts;
    };
    driver_hooks.log = [rec = rec](const std::string& line) {
      rec->note([&] { rec->lines.push_back(line); });
    };
    driver_hooks.lead = [lead = lead] { return lead->load(); };
    driver = Driver::create(std::move(model), speed, ahead, std::move(driver_hooks), away_poll);
    *slot = driver;
  }
  // The destructor stops the driver, so a copy going out of scope would stop the one the original
  // still uses.
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;
  // The stop comes first, because the wait would otherwise run out its 10 seconds against a live
  // thread. A rig that was never spawned has no thread whose end could be waited for, hence the
  // check.
  ~Rig() {
    driver->stop();
    if (spawned) {
      EXPECT_TRUE(driver->wait_ended(10s));
    }
  }

  void spawn(std::string_view name = "sched-test") { spawned = driver->spawn(name); }
  // Moves the lines out and leaves the log empty in one locked step, so no line is lost or seen
  // twice, and the next comparison covers only what happened since this call.
  std::vector<std::string> take_lines() {
    return rec->read([&] { return std::exchange(rec->lines, {}); });
  }

  bool spawned = false;
};

ScheduleSettings pomodoro(std::uint32_t work, std::uint32_t rest, bool enabled = true) {
  return {.mode = "pomodoro", .enabled = enabled, .work_minutes = work, .break_minutes = rest};
}

// Each case gets a new rig whose thread is never spawned, so the counts of 1 come from the
// operation alone and not from a pass of the timer. Even an action the driver does not know counts
// as one change, which other tests use to wake the thread.
TEST(DriverChanges, EachOperationIsOneGenerationAndOneChanged) {
  const std::vector<std::pair<std::string, std::function<void(Driver&)>>> cases{
      {"apply_settings", [](Driver& d) { d.apply_settings(pomodoro(30, 5)); }},
      {"action start", [](Driver& d) { d.action("start"); }},
      {"action unknown", [](Driver& d) { d.action("launch"); }},
      {"played_now", [](Driver& d) { d.played_now(); }},
      {"clock_changed", [](Driver& d) { d.clock_changed(); }},
      {"away", [](Driver& d) { d.away("lock"); }},
      {"back", [](Driver& d) { d.back("lock", {}); }},
      {"set_mode", [](Driver& d) { d.set_mode(ScheduleMode::hourly); }},
      {"set_enabled", [](Driver& d) { d.set_enabled(false); }},
      {"set_pomodoro_minutes", [](Driver& d) { d.set_pomodoro_minutes(1, 1); }},
      {"set_random_range", [](Driver& d) { d.set_random_range(1, 2); }},
  };
  for (const auto& [name, op] : cases) {
    Rig rig(pomodoro(25, 5), 1, 3);
    op(*rig.driver);
    EXPECT_EQ(rig.driver->stats().generation, 1u) << name;
    EXPECT_EQ(rig.rec->read([&] { return rig.rec->changed; }), 1) << name;
  }
  // An unknown action changes nothing else.
  Rig rig(pomodoro(25, 5), 1, 3);
  rig.driver->action("launch");
  EXPECT_THAT(rig.take_lines(), IsEmpty());
  EXPECT_EQ(rig.driver->pomodoro_view().run, schedule::Run::ready);
}

TEST(DriverChanges, ApplySettingsRunsModeSwitchMinutesRangeInThisOrder) {
  Rig rig(pomodoro(25, 5), 1, 3);
  rig.driver->apply_settings({.mode = "random",
                              .enabled = false,
                              .work_minutes = 40,
                              .break_minutes = 10,
                              .random_from = 90,
                              .random_to = 30});
  const auto lines = rig.take_lines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "mode: pomodoro -> random");
  EXPECT_THAT(lines[1], HasSubstr(", mode on"));
  EXPECT_EQ(lines[2], "switch: off");
  EXPECT_EQ(lines[3], "shows: stopped (off)");
  EXPECT_EQ(lines[4], "pomodoro: 40 + 10 min");
  EXPECT_THAT(lines[5], HasSubstr(" min (90-30), at "));
  EXPECT_THAT(lines[5], HasSubstr(", new range"));
}

// After `lock` the driver ends `sleep` although no fact mentions it, since being told of a return
// means the machine is awake. Of the facts, `screensaver` is denied and so ends, while `session`
// is confirmed and stays.
TEST(DriverChanges, BackAlsoEndsSleepAndEveryReasonTheProbeDenies) {
  Rig rig(pomodoro(25, 5), 1, 3, [](Schedule& s) {
    for (const char* reason : {"sleep", "lock", "screensaver", "session"}) s.away(reason);
  });
  rig.take_lines();
  rig.driver->back("lock", {{"lock", false}, {"session", true}, {"screensaver", false}});
  EXPECT_THAT(rig.take_lines(), ElementsAre("back: lock (still away: screensaver, session, sleep)",
                                            "back: sleep (still away: screensaver, session)",
                                            "back: screensaver (still away: session)"));
  EXPECT_TRUE(rig.driver->is_away("session"));
  EXPECT_FALSE(rig.driver->is_away("sleep"));
}

TEST(DriverQueries, StatusLinesTellTheWholeState) {
  Rig rig(pomodoro(25, 5), 0, 3, [](Schedule& s) { s.start(); });  // speed 0: the clock stands
  // With the clock standing at 14:00:00, the 25 minutes are still whole and end at 14:25:00. The
  // argument is the running time in minutes, shown without a fraction: 12.4 becomes 12.
  EXPECT_THAT(rig.driver->status_lines(12.4),
              ElementsAre("mode pomodoro, switch on, running 12 min; away: nothing",
                          "pomodoro: running work (25 + 5 min), 25:00 left, ends at 14:25:00",
                          "next moment: 14:25:00.000",
                          "timer fired: 0 (lateness none yet); show windows made ahead 3 s: 0, "
                          "dropped unused: 0"));

  Rig away(pomodoro(25, 5, false), 0, 3, [](Schedule& s) {
    s.set_mode(ScheduleMode::hourly);
    s.away("sleep");
    s.away("lock");
  });
  EXPECT_THAT(
      away.driver->status_lines(0),
      ElementsAre("mode hourly, switch off, running 0 min; away: lock, sleep",
                  "pomodoro: ready work (25 + 5 min), 0:00 left", "next moment: none (waits)",
                  "timer fired: 0 (lateness none yet); show windows made ahead 3 s: 0, "
                  "dropped unused: 0"));
}

// The four values add up to 4.0, so the mean is +1.0. The largest, 2.75, prints as +2.8 with one
// decimal, and a negative value keeps its place as the minimum.
TEST(DriverQueries, LatenessSummary) {
  EXPECT_EQ(lateness_summary({}), "none yet");
  const std::vector<double> values{0.25, 1.5, -0.5, 2.75};
  EXPECT_EQ(lateness_summary(values), "4 times, mean +1.0 ms, from -0.5 to +2.8 ms");
}

TEST(DriverThread, WaitsWhileOffThenStartFiresThePhasesInRhythm) {
  Rig rig(pomodoro(1, 1, false), 600, 0);  // a minute of the clock is 0.1 s real
  rig.spawn();
  // 200 ms are 120 seconds of this clock, enough for both one-minute phases. Had the thread been
  // counting while the switch is off, `fired` would no longer be 0.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(rig.driver->stats().fired, 0u);
  rig.take_lines();

  rig.driver->action("start");
  ASSERT_TRUE(rig.rec->wait_for([&] { return rig.rec->plays.size() >= 2; }));
  // The thread is stopped and waited for before anything is compared, so plays, lines and stats
  // all describe the same finished run.
  rig.driver->stop();
  ASSERT_TRUE(rig.driver->wait_ended(10s));

  const auto plays = rig.rec->read([&] { return rig.rec->plays; });
  EXPECT_EQ(plays[0].first, "pomodoro, Work over");
  EXPECT_EQ(plays[1].first, "pomodoro, Break over");
  // The two planned moments are exactly 60 seconds apart however late the thread woke, because the
  // break is counted from the planned end of work and not from when it was noticed.
  EXPECT_NEAR(plays[1].second - plays[0].second, 60, 1e-6);
  const auto lines = rig.take_lines();
  EXPECT_EQ(lines.front(), "Start while off: the switch goes on");
  EXPECT_EQ(rig.rec->read([&] { return rig.rec->switched_on; }), 1);
  const DriverStats stats = rig.driver->stats();
  EXPECT_GE(stats.fired, 2u);
  ASSERT_EQ(stats.lateness.size(), stats.fired);
  for (double ms : stats.lateness) EXPECT_GE(ms, 0);
  // Each fire is logged by the timer before the model tells the show.
  const auto timer = std::find_if(lines.begin(), lines.end(),
                                  [](const std::string& l) { return l.starts_with("timer: "); });
  ASSERT_NE(timer, lines.end());
  EXPECT_THAT(*timer, ::testing::EndsWith(" ms after the moment"));
  EXPECT_TRUE((timer + 1)->starts_with("pomodoro: Work is over, Break 1:00 until "));
}

// Off with nobody away, the thread waits with no limit: even with a short poll interval it
// neither probes nor reports a pass; a change wakes it at once.
TEST(DriverThread, OffAndNobodyAwayMeansNoPolling) {
  // A poll every 0.02 s would give about 15 passes in the 300 ms below, so zero probes and zero
  // `changed` calls show that the wait has no time limit.
  Rig rig(
      {.mode = "hourly", .enabled = false}, 1, 3, [](Schedule& s) { s.announce(); }, 0.02);
  rig.spawn();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(rig.rec->read([&] { return rig.rec->probes; }), 0);
  EXPECT_EQ(rig.rec->read([&] { return rig.rec->changed; }), 0);

  // Away while off: still no moment, but now the thread polls.
  rig.driver->away("lock");
  ASSERT_TRUE(rig.rec->wait_for([&] { return rig.rec->probes >= 2; }));
  EXPECT_EQ(rig.driver->stats().fired, 0u);
}

// One minute at speed 30 is 2 real seconds, less than the 4 seconds made ahead, so the window is
// due as soon as the phase starts. The wait is for the drop, the last of the three events, so the
// whole sequence is there when it is compared.
TEST(DriverThread, AMomentWithinTheLeadGetsItsWindowAtOnce) {
  Rig rig(pomodoro(1, 5), 30, 4);  // the phase ends 2 real seconds after Start
  rig.spawn();
  rig.driver->action("start");
  const Instant moment = *rig.driver->next_moment();
  ASSERT_TRUE(rig.rec->wait_for([&] { return rig.rec->drops >= 1; }));
  EXPECT_EQ(rig.rec->read([&] { return rig.rec->events; }),
            (std::vector<std::string>{"prepare", "play", "drop"}));
  EXPECT_THAT(rig.rec->read([&] { return rig.rec->prepared; }), ElementsAre(moment));
  EXPECT_EQ(rig.rec->read([&] { return rig.rec->plays.front().second; }), moment);
  const DriverStats stats = rig.driver->stats();
  EXPECT_EQ(stats.made_count, 1u);
  EXPECT_EQ(stats.dropped_count, 0u);  // used by its show: not counted as dropped
  EXPECT_FALSE(stats.made);
}

TEST(DriverThread, AFarMomentGetsItsWindowAtTheLead) {
  Rig rig(pomodoro(2, 5), 60, 0.5);  // the phase ends 2 real seconds after Start
  rig.spawn();
  const double started = rig.clock->real();
  rig.driver->action("start");
  ASSERT_TRUE(rig.rec->wait_for([&] { return rig.rec->drops >= 1; }));
  EXPECT_EQ(rig.rec->read([&] { return rig.rec->events; }),
            (std::vector<std::string>{"prepare", "play", "drop"}));
  // Made no earlier than half a second before the moment.
  EXPECT_GE(rig.rec->read([&] { return rig.rec->prepared_real.front(); }) - started, 1.4);
}

// Three minutes at speed 60 are 3 real seconds and four are 4, both inside the 5 seconds made
// ahead, so each draw gets its window at once. The second moment is still to come when the stats
// are read, which is why `made` is true.
TEST(DriverThread, AChangedMomentDropsTheWindowMadeForTheOldOne) {
  Rig rig({.mode = "random", .random_from = 3, .random_to = 3}, 60, 5,
          [](Schedule& s) { s.announce(); });
  rig.spawn();
  ASSERT_TRUE(rig.rec->wait_for([&] { return rig.rec->prepared.size() == 1; }));
  rig.driver->set_random_range(4, 4);
  ASSERT_TRUE(rig.rec->wait_for([&] { return rig.rec->prepared.size() == 2; }));
  const auto prepared = rig.rec->read([&] { return rig.rec->prepared; });
  EXPECT_GT(prepared[1], prepared[0]);
  EXPECT_EQ(rig.rec->read([&] { return rig.rec->drops; }), 1);
  const DriverStats stats = rig.driver->stats();
  EXPECT_EQ(stats.dropped_count, 1u);
  EXPECT_EQ(stats.made_count, 2u);
  EXPECT_TRUE(stats.made);
  EXPECT_EQ(stats.made_for, prepared[1]);
}

TEST(DriverThread, ASkippedShowDiscardsItsWindowWithoutCountingIt) {
  Rig rig(pomodoro(1, 5), 30, 4);
  rig.rec->busy = true;
  rig.spawn();
  rig.driver->action("start");
  ASSERT_TRUE(rig.rec->wait_for([&] { return rig.rec->drops >= 1; }));
  EXPECT_EQ(rig.rec->read([&] { return rig.rec->events; }),
            (std::vector<std::string>{"prepare", "drop"}));
  EXPECT_TRUE(rig.rec->read(
      [&] { return rig.rec->logged("show: pomodoro, Work over: skipped, a show is on"); }));
  EXPECT_EQ(rig.driver->stats().dropped_count, 0u);
}

TEST(DriverThread, AMomentAlreadyPastFiresAtOnceWithoutAWindow) {
  // At 13:59 the thread waits for 14:00 minus the lead.
  Rig rig(
      {.mode = "hourly"}, 1, 3, [](Schedule& s) { s.announce(); }, 60, k14h - 60);
  rig.spawn();
  // Gives the thread time to settle into its wait for 13:59:57. The jump alone would not wake it;
  // the unknown action does, as it counts as a change, and the thread then reads 14:00:01.
  std::this_thread::sleep_for(50ms);
  rig.clock->jump = 61;  // the clock now reads past 14:00; a change wakes the thread
  rig.driver->action("nudge");
  ASSERT_TRUE(rig.rec->wait_for([&] { return !rig.rec->plays.empty(); }));
  EXPECT_EQ(rig.rec->read([&] { return rig.rec->plays.front(); }),
            (std::pair<std::string, Instant>{"hourly, 14:00", k14h}));
  EXPECT_THAT(rig.rec->read([&] { return rig.rec->prepared; }), IsEmpty());
  EXPECT_EQ(rig.driver->stats().made_count, 0u);
}

TEST(DriverThread, ALeadPlaysTheMomentThatMuchBeforeIt) {
  // The lead is in real seconds and the moment in clock seconds, so the expected earliness is
  // scaled: 0.2 gives 6 clock seconds, and 5 is cut to 0.25, which gives 7.5. NaN and negative
  // leads count as none.
  constexpr double kSpeed = 30;
  const struct {
    double lead;   // real seconds, as the hook tells it
    double early;  // the clock's seconds the play comes before the moment
  } cases[] = {
      {0.2, 0.2 * kSpeed},
      {5, 0.25 * kSpeed},  // a lead that is no latency is capped
      {std::nan(""), 0},
      {-1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("lead {}", c.lead));
    Rig rig(pomodoro(1, 5), kSpeed, 0);  // the phase ends 2 real seconds after Start
    rig.lead->store(c.lead);
    rig.spawn();
    rig.driver->action("start");
    const Instant moment = *rig.driver->next_moment();
    ASSERT_TRUE(rig.rec->wait_for([&] { return !rig.rec->plays.empty(); }));
    EXPECT_EQ(rig.rec->read([&] { return rig.rec->plays.front().second; }), moment);
    const Instant at = rig.rec->read([&] { return rig.rec->played_at.front(); });
    EXPECT_GE(at, moment - c.early - 1e-6) << "never earlier than the lead";
    // Without a lead the play comes at or after the moment, so only the cases with a real lead can
    // be asked to be early.
    if (c.early > 0) {
      EXPECT_LT(at, moment) << "before the moment";
    }
    // The model and the timer count from the instant the moment was due: the moment less
    // the lead.
    ASSERT_TRUE(rig.rec->wait_for([&] { return rig.rec->logged("show: pomodoro, Work over ("); }));
    // Exactly one value is expected, since the break that follows lasts 5 minutes, or 10 real
    // seconds at this speed, and its end is still far off.
    const DriverStats stats = rig.driver->stats();
    ASSERT_EQ(stats.lateness.size(), 1u);
    EXPECT_GE(stats.lateness[0], 0);
    EXPECT_THAT(rig.take_lines(), Contains(HasSubstr("pomodoro: Work is over")));
  }
}

// A pomodoro that waits for Start has no next moment, so the passes here come from the 0.05 s poll
// alone. A confirmed reason survives several passes; a denied one ends, and the denied `session`,
// which was not set, changes nothing.
TEST(DriverThread, ThePollWhileAwayEndsAReasonTheProbeDenies) {
  Rig held(
      {.mode = "pomodoro"}, 1, 3, [](Schedule& s) { s.away("lock"); }, 0.05);
  held.rec->facts = {{"lock", true}};
  held.spawn();
  ASSERT_TRUE(held.rec->wait_for([&] { return held.rec->probes >= 3 && held.rec->changed >= 3; }));
  EXPECT_TRUE(held.driver->is_away("lock"));

  Rig denied(
      {.mode = "pomodoro"}, 1, 3, [](Schedule& s) { s.away("lock"); }, 0.05);
  denied.rec->facts = {{"lock", false}, {"session", false}};
  denied.spawn();
  ASSERT_TRUE(denied.rec->wait_for([&] { return denied.rec->logged("back: lock"); }));
  ASSERT_TRUE(denied.rec->wait_for([&] { return denied.rec->changed >= 1; }));
  EXPECT_FALSE(denied.driver->is_away("lock"));
  EXPECT_EQ(denied.driver->stats().fired, 0u);  // a poll fires nothing
}

TEST(DriverThread, KeepsTheLatenessOfTheLast100Moments) {
  Rig rig({.mode = "random"}, 600, 0, [](Schedule& s) {
    s.hooks.random_between = [](double, double) { return 0.001; };  // 60 ms of the clock
    s.announce();
  });
  rig.spawn();
  // Waiting for 130 fires goes well past the 100 values kept, so the oldest must have been thrown
  // out by the time the stats are read.
  ASSERT_TRUE(rig.rec->wait_for([&] {
    return std::count_if(rig.rec->lines.begin(), rig.rec->lines.end(),
                         [](const std::string& l) { return l.starts_with("timer: "); }) >= 130;
  }));
  rig.driver->stop();
  ASSERT_TRUE(rig.driver->wait_ended(10s));
  const DriverStats stats = rig.driver->stats();
  ASSERT_EQ(stats.lateness.size(), Driver::kLatenessKept);
  std::vector<std::string> timer_lines;
  for (const auto& line : rig.take_lines()) {
    if (line.starts_with("timer: ")) timer_lines.push_back(line);
  }
  ASSERT_EQ(timer_lines.size(), stats.fired);
  for (std::size_t i = 0; i < stats.lateness.size(); ++i) {
    EXPECT_EQ(fmt::format("timer: {:.1f} ms after the moment", stats.lateness[i]),
              timer_lines[timer_lines.size() - Driver::kLatenessKept + i]);
  }
}

#ifdef _WIN32
// The descriptions of this process's threads, as the system's tools read them.
std::vector<std::string> thread_names() {
  using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
  // Looked up at run time, so the test program also loads on a system whose kernel32 lacks the
  // function. The pointer is null there, and the list of names stays empty.
  const auto get_description = reinterpret_cast<GetDescription>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
  std::vector<std::string> names;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry{};
  // Thread32First fails unless the structure's size is filled in beforehand.
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    // A thread snapshot covers the threads of the whole system whatever process id is passed, so
    // the threads of other processes have to be left out here.
    if (entry.th32OwnerProcessID != GetCurrentProcessId()) continue;
    const HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID);
    PWSTR text = nullptr;
    if (thread != nullptr && get_description != nullptr &&
        SUCCEEDED(get_description(thread, &text))) {
      names.emplace_back(text, text + std::wcslen(text));  // the names are ASCII
      // GetThreadDescription allocates the text, and the caller has to release it with LocalFree.
      LocalFree(text);
    }
    if (thread != nullptr) CloseHandle(thread);
  }
  CloseHandle(snapshot);
  return names;
}
#else
std::vector<std::string> thread_names() {
  std::vector<std::string> names;
  // Linux has one directory per thread here, with the name in `comm`. A thread that ends during
  // the walk leaves a file that cannot be read, which gives an empty name and no failure.
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    names.push_back(name);
  }
  return names;
}
#endif

TEST(DriverLife, TheThreadCarriesItsNameAndStopEndsIt) {
  Rig rig(pomodoro(25, 5, false), 1, 3);
  rig.spawn("skydrift-test-timer");
  EXPECT_TRUE(rig.spawned);
  EXPECT_THAT(thread_names(), Contains("skydrift-test-t"));  // names keep 15 bytes
  // A wait that runs out returns false, which shows that the thread was still alive before `stop`
  // was called.
  EXPECT_FALSE(rig.driver->wait_ended(50ms));
  rig.driver->stop();
  EXPECT_TRUE(rig.driver->wait_ended(10s));
  EXPECT_TRUE(rig.driver->stats().ended);
}

TEST(DriverLife, StartAppDriverMarksTheAwayFactsAnnouncesAndSpawnsTheTimer) {
  auto lines = std::make_shared<std::vector<std::string>>();
  auto mutex = std::make_shared<std::mutex>();
  const auto log = [lines, mutex](const std::string& line) {
    std::lock_guard lock(*mutex);
    lines->push_back(line);
  };
  ScheduleHooks model_hooks;
  model_hooks.now = [] { return k14h; };
  model_hooks.local_offset = [](Instant) { return 0.0; };
  model_hooks.log = log;
  DriverHooks driver_hooks;
  driver_hooks.probe = [] {
    return std::vector<AwayFact>{{"lock", true}, {"session", false}, {"screensaver", true}};
  };
  driver_hooks.log = log;
  // The expected lines give the order of the start: settings, then the facts the probe confirms,
  // then the announcement. `session` is reported false and so is not marked, and the stop is
  // logged once, at the first reason only.
  auto driver = start_app_driver(pomodoro(50, 10), model_hooks, driver_hooks);
  {
    std::lock_guard lock(*mutex);
    EXPECT_THAT(
        *lines,
        ElementsAre("pomodoro: 50 + 10 min", "away: lock (lock)", "shows: stopped (away)",
                    "away: screensaver (lock, screensaver)", "schedule: mode pomodoro, switch on",
                    "pomodoro: ready, waits for Start (50 + 10 min)"));
  }
  // This name has 14 bytes, so it is found whole, unlike the longer one in the test above.
  EXPECT_THAT(thread_names(), Contains("skydrift-timer"));
  EXPECT_TRUE(driver->is_away("screensaver"));
  EXPECT_THAT(driver->status_lines(0)[3], HasSubstr("show windows made ahead 3 s"));
  driver->stop();
  EXPECT_TRUE(driver->wait_ended(10s));
}

}  // namespace
}  // namespace skydrift::schedule
