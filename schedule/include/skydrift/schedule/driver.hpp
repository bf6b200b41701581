// The schedule driver: owns one schedule model under one lock and runs the timer thread that
// sleeps until the model's next moment, has the show window made a few seconds ahead, wakes at
// the moment, lets the model play the show and records how late it woke.
//
// Every change of the schedule goes through a change operation here: it runs the model under the
// lock, counts a new generation, wakes the timer thread and then calls `changed` with the lock
// released. The model's hooks and `prepare`, `drop_prepared`, `probe` and `log` run with the lock
// held, so none of them may call back into the driver; `changed` may.
//
// The app's start-up (before any other thread uses the schedule):
//   auto driver = start_app_driver(settings, model_hooks, driver_hooks);
// builds the model from the settings, marks every away reason the probe says holds, announces
// it and starts "skydrift-timer" (speed 1, windows made 3 s ahead).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "skydrift/schedule/schedule.hpp"

namespace skydrift::schedule {

// The system's current answer for one away reason it can ask about.
struct AwayFact {
  std::string reason;
  bool in_force = false;
};

struct DriverHooks {
  std::function<void(Instant moment)> prepare;   // make the show window for it, hidden
  std::function<void()> drop_prepared;           // discard that window if no show uses it
  std::function<void()> changed;                 // after every change and every fired/polled pass
  std::function<std::vector<AwayFact>()> probe;  // the away facts
  std::function<void(const std::string& line)> log;
  // Real seconds by which a moment fires ahead of itself: the time a show takes from its go
  // to its first frame, so that the frame lands on the moment. None or 0: on the moment.
  std::function<double()> lead;
};

// A lead beyond this (real seconds) is no pipeline's latency: it is capped.
inline constexpr double kLongestLead = 0.25;

// The lead a pass uses of what the hook gave: capped, and 0 for none, a negative or NaN.
inline double lead_used(double given) {
  return given > 0 ? (given < kLongestLead ? given : kLongestLead) : 0.0;
}

// "none yet", or "{n} times, mean {:+.1} ms, from {:+.1} to {:+.1} ms".
std::string lateness_summary(std::span<const double> values);

// What the driver has counted so far.
struct DriverStats {
  std::vector<double> lateness;  // real ms, the last 100 moments, oldest first
  std::uint32_t fired = 0;
  std::uint32_t made_count = 0;
  std::uint32_t dropped_count = 0;
  std::uint64_t generation = 0;
  bool made = false;
  Instant made_for = 0;
  bool ended = false;  // the timer thread has ended
};

class Driver : public std::enable_shared_from_this<Driver> {
 public:
  static constexpr std::size_t kLatenessKept = 100;

  // `speed`: seconds of the model's clock per real second; `ahead`: real seconds before a
  // moment at which `prepare` runs (0 or less: never); `away_poll`: real seconds between looks
  // at the away facts while nothing is due because the user is away.
  static std::shared_ptr<Driver> create(Schedule schedule, double speed, double ahead,
                                        DriverHooks hooks, double away_poll = 60);

  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;
  ~Driver() = default;

  // Starts the detached timer thread under `name` (at most 15 bytes are kept). The thread holds
  // the driver until it ends. False when the thread could not be started.
  bool spawn(std::string_view name);
  // The thread ends at its next look.
  void stop();
  // Waits until the timer thread has ended; false when `timeout` passed first.
  bool wait_ended(std::chrono::milliseconds timeout);

  // Change operations.
  void apply_settings(const ScheduleSettings& settings);  // mode, switch, minutes, range
  void set_mode(ScheduleMode mode);
  void set_enabled(bool on);
  void set_pomodoro_minutes(std::uint32_t work, std::uint32_t rest);
  void set_random_range(std::uint32_t from, std::uint32_t to);
  void action(std::string_view name);  // "start", "pause", "resume", "reset"; others: nothing
  void played_now();                   // after Play now started a show
  void clock_changed();
  void away(std::string_view reason);
  void back(std::string_view reason, const std::vector<AwayFact>& probed);

  // Queries.
  bool is_away(std::string_view reason) const;
  PomodoroView pomodoro_view() const;
  std::optional<Instant> next_moment() const;
  // The four lines of the schedule's status, with the minutes since the app started.
  std::vector<std::string> status_lines(double running_minutes) const;
  DriverStats stats() const;

 private:
  struct State {
    explicit State(Schedule model) : schedule(std::move(model)) {}
    Schedule schedule;
    bool made = false;
    Instant made_for = 0;
    std::deque<double> lateness;
    std::uint32_t fired = 0;
    std::uint32_t made_count = 0;
    std::uint32_t dropped_count = 0;
    std::uint64_t generation = 0;
    bool stop = false;
    bool ended = false;
    double lead = 0;  // real seconds, of the pass under way
  };

  Driver(Schedule schedule, double speed, double ahead, DriverHooks hooks, double away_poll);

  template <class Change>
  void change(Change&& run_on_model);
  void run();
  // One pass from a look at the model to a fire or a poll; false when the thread is to end.
  bool wait_for_moment(std::unique_lock<std::mutex>& lock, bool& fired_out, Instant& moment_out);
  void after_pass(bool fired, Instant moment);
  void write(const std::string& line) const;

  const double speed_;
  const double ahead_;
  const double away_poll_;
  const DriverHooks hooks_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  State state_;
};

// The app's driver: the model from the settings with `model_hooks` and a late limit of 60 s,
// `away` for every reason `driver_hooks.probe` says holds, `announce`, then the driver (speed
// 1, windows made 3 s ahead) with its thread "skydrift-timer". A thread that cannot be started
// is not reported; the driver is returned all the same.
std::shared_ptr<Driver> start_app_driver(const ScheduleSettings& settings,
                                         ScheduleHooks model_hooks, DriverHooks driver_hooks);

}  // namespace skydrift::schedule
