// The schedule driver and its timer thread.
#include "skydrift/schedule/driver.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <system_error>
#include <thread>

#include "skydrift/schedule/system.hpp"

namespace skydrift::schedule {
namespace {

// Waits this short are not slept: the moment is as good as here.
constexpr double kShortestWait = 0.0005;
// No wait is longer than a year; a later moment is looked at again then.
constexpr double kLongestWait = 365.0 * 86400;

std::string joined_or(const std::set<std::string, std::less<>>& items, std::string_view none) {
  return items.empty() ? std::string(none) : fmt::format("{}", fmt::join(items, ", "));
}

}  // namespace

std::string lateness_summary(std::span<const double> values) {
  // Needed beyond the wording: with no values the mean would divide by zero and `low` and `high`
  // would point past the end.
  if (values.empty()) return "none yet";
  const double sum = std::accumulate(values.begin(), values.end(), 0.0);
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  return fmt::format("{} times, mean {:+.1f} ms, from {:+.1f} to {:+.1f} ms", values.size(),
                     sum / static_cast<double>(values.size()), *low, *high);
}

Driver::Driver(Schedule schedule, double speed, double ahead, DriverHooks hooks, double away_poll)
    : speed_(speed),
      ahead_(ahead),
      away_poll_(away_poll),
      hooks_(std::move(hooks)),
      state_(std::move(schedule)) {}

std::shared_ptr<Driver> Driver::create(Schedule schedule, double speed, double ahead,
                                       DriverHooks hooks, double away_poll) {
  // The constructor is private, so make_shared cannot reach it. Ownership by a shared_ptr is
  // required, because spawn() calls shared_from_this().
  return std::shared_ptr<Driver>(
      new Driver(std::move(schedule), speed, ahead, std::move(hooks), away_poll));
}

bool Driver::spawn(std::string_view name) {
  const std::string thread_name(name.substr(0, 15));
  try {
    // The thread's own shared_ptr keeps the driver, its mutex and its condition variable alive
    // until run() returns, even when all other owners are gone.
    std::thread thread([self = shared_from_this()] { self->run(); });
    // Must come before detach(), after which the thread object no longer refers to the thread.
    name_thread(thread, thread_name);
    thread.detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void Driver::stop() {
  {
    // Set under the lock, so the timer thread cannot miss it between testing the flag and going to
    // sleep.
    std::lock_guard lock(mutex_);
    state_.stop = true;
  }
  wake_.notify_all();
}

bool Driver::wait_ended(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // `wake_` is also notified by every change, hence the test of `ended`. Only run() sets that, so
  // without a started thread this waits out the whole timeout.
  return wake_.wait_for(lock, timeout, [this] { return state_.ended; });
}

template <class Change>
void Driver::change(Change&& run_on_model) {
  {
    std::lock_guard lock(mutex_);
    run_on_model(state_.schedule);
    // Counted even when the model did nothing, for example for an unknown action; the timer thread
    // then simply looks again.
    ++state_.generation;
  }
  wake_.notify_all();
  if (hooks_.changed) hooks_.changed();
}

void Driver::apply_settings(const ScheduleSettings& settings) {
  // All four go through one change, so the timer thread never sees half-applied settings and
  // `changed` is called once.
  change([&](Schedule& s) {
    s.set_mode(mode_from_text(settings.mode));
    s.set_enabled(settings.enabled);
    s.set_pomodoro_minutes(settings.work_minutes, settings.break_minutes);
    s.set_random_range(settings.random_from, settings.random_to);
  });
}

void Driver::set_mode(ScheduleMode mode) {
  change([&](Schedule& s) { s.set_mode(mode); });
}

void Driver::set_enabled(bool on) {
  change([&](Schedule& s) { s.set_enabled(on); });
}

void Driver::set_pomodoro_minutes(std::uint32_t work, std::uint32_t rest) {
  change([&](Schedule& s) { s.set_pomodoro_minutes(work, rest); });
}

void Driver::set_random_range(std::uint32_t from, std::uint32_t to) {
  change([&](Schedule& s) { s.set_random_range(from, to); });
}

void Driver::action(std::string_view name) {
  change([&](Schedule& s) {
    if (name == "start") {
      s.start();
    } else if (name == "pause") {
      s.pause();
    } else if (name == "resume") {
      s.resume();
    } else if (name == "reset") {
      s.reset();
    }
  });
}

void Driver::played_now() {
  change([](Schedule& s) { s.after_show("Play now"); });
}

void Driver::clock_changed() {
  change([](Schedule& s) { s.clock_changed(); });
}

void Driver::away(std::string_view reason) {
  change([&](Schedule& s) { s.away(reason); });
}

void Driver::back(std::string_view reason, const std::vector<AwayFact>& probed) {
  change([&](Schedule& s) {
    s.back(reason);
    // "sleep" ends with every return, whatever its reason; then so does each probed reason that no
    // longer holds. The facts come from the caller, so the probe hook is not called here.
    s.back("sleep");
    for (const auto& fact : probed) {
      if (!fact.in_force) s.back(fact.reason);
    }
  });
}

bool Driver::is_away(std::string_view reason) const {
  std::lock_guard lock(mutex_);
  return state_.schedule.is_away(reason);
}

PomodoroView Driver::pomodoro_view() const {
  std::lock_guard lock(mutex_);
  return state_.schedule.pomodoro_view();
}

std::optional<Instant> Driver::next_moment() const {
  std::lock_guard lock(mutex_);
  return state_.schedule.next_moment();
}

std::vector<std::string> Driver::status_lines(double running_minutes) const {
  std::lock_guard lock(mutex_);
  const Schedule& s = state_.schedule;
  // Asks the model directly: the driver's own queries would lock the non-recursive mutex a second
  // time. One lock for all four lines makes them agree with each other.
  const PomodoroView view = s.pomodoro_view();
  const std::string ends =
      s.until ? fmt::format(", ends at {}", time_text(*s.until, s.offset_at(*s.until))) : "";
  const auto next = s.next_moment();
  const std::vector<double> lateness(state_.lateness.begin(), state_.lateness.end());
  return {
      fmt::format("mode {}, switch {}, running {:.0f} min; away: {}", mode_name(s.mode),
                  s.enabled ? "on" : "off", running_minutes, joined_or(s.away_reasons, "nothing")),
      fmt::format("pomodoro: {} {} ({} + {} min), {} left{}", run_name(view.run),
                  phase_label(view.phase), s.work_minutes, s.break_minutes,
                  duration_text(view.seconds_left), ends),
      fmt::format("next moment: {}",
                  next ? time_with_millis_text(*next, s.offset_at(*next)) : "none (waits)"),
      fmt::format("timer fired: {} (lateness {}); show windows made ahead {} s: {}, dropped "
                  "unused: {}",
                  state_.fired, lateness_summary(lateness), ahead_, state_.made_count,
                  state_.dropped_count),
  };
}

DriverStats Driver::stats() const {
  std::lock_guard lock(mutex_);
  return DriverStats{
      .lateness = {state_.lateness.begin(), state_.lateness.end()},
      .fired = state_.fired,
      .made_count = state_.made_count,
      .dropped_count = state_.dropped_count,
      .generation = state_.generation,
      .made = state_.made,
      .made_for = state_.made_for,
      .ended = state_.ended,
  };
}

void Driver::write(const std::string& line) const {
  if (hooks_.log) hooks_.log(line);
}

// Holds the lock throughout, except while waiting on `wake_` and around `changed`, which may call
// back into the driver.
void Driver::run() {
  std::unique_lock lock(mutex_);
  while (!state_.stop) {
    bool fired = false;
    Instant moment = 0;
    if (!wait_for_moment(lock, fired, moment)) break;
    after_pass(fired, moment);
    lock.unlock();
    if (hooks_.changed) hooks_.changed();
    lock.lock();
  }
  state_.ended = true;
  lock.unlock();
  // Wakes the callers of wait_ended().
  wake_.notify_all();
}

// Called with the lock held and returns with it held. Any change, early wake or prepared window
// leads back to the top, where everything is read afresh; it returns true only for a moment that
// has come or for a poll while away.
bool Driver::wait_for_moment(std::unique_lock<std::mutex>& lock, bool& fired_out,
                             Instant& moment_out) {
  Schedule& s = state_.schedule;
  for (;;) {
    const std::uint64_t generation = state_.generation;
    const std::optional<Instant> moment = s.next_moment();
    const double lead = lead_used(hooks_.lead ? hooks_.lead() : 0.0);

    // A window made for a moment that is no longer next goes.
    if (state_.made && (!moment || *moment != state_.made_for)) {
      state_.made = false;
      ++state_.dropped_count;
      if (hooks_.drop_prepared) hooks_.drop_prepared();
    }

    double wait = 0;  // real seconds
    if (!moment) {
      if (s.away_reasons.empty()) {
        // Nothing can become due without a change, and each change notifies, so no time limit is
        // needed.
        wake_.wait(lock);
        if (state_.stop) return false;
        continue;
      }
      wait = away_poll_;
    } else {
      // Model seconds to real ones: 120 s at speed 60 are 2 s.
      const double to_go = (*moment - s.now()) / speed_;
      const bool making_ahead = ahead_ > 0 && !state_.made;
      if (making_ahead && to_go > 0 && to_go <= ahead_) {
        state_.made = true;
        state_.made_for = *moment;
        ++state_.made_count;
        if (hooks_.prepare) hooks_.prepare(*moment);
        if (state_.stop) return false;
        // prepare() took real time, so the remaining wait is measured again.
        continue;
      }
      // With `ahead_` 3 and 10 s to go this waits 7 s; the next look makes the window, and the one
      // after waits for the moment less the lead. When less than nothing is left, no window is
      // made.
      wait = making_ahead && to_go > ahead_ ? to_go - ahead_ : std::max(to_go - lead, 0.0);
    }
    // Written as a negation so that NaN is capped too. A year is about 3.2e16 ns, which fits the
    // 64-bit count below.
    if (!(wait < kLongestWait)) wait = kLongestWait;

    if (wait > kShortestWait) {
      const auto deadline =
          std::chrono::steady_clock::now() + std::chrono::nanoseconds(std::llround(wait * 1e9));
      // Notified or woken for no reason: either way the model is read again.
      if (wake_.wait_until(lock, deadline) == std::cv_status::no_timeout) {
        if (state_.stop) return false;
        continue;
      }
    }
    if (state_.stop) return false;
    // A change can get the lock just as the wait times out, or happen without its notification
    // being seen; the moment read above may then be outdated.
    if (state_.generation != generation) continue;
    if (!moment) return true;  // the poll while away: nothing fired
    const Instant now = s.now();
    // Not there yet: this was the wake to make the window, a capped wait, or the model's clock was
    // set back during the sleep.
    if (now + lead * speed_ < *moment) continue;

    // Against the instant it was due: the moment less the lead.
    const double lateness = ((now - *moment) / speed_ + lead) * 1000;
    // Kept for after_pass(), which must use the lead this pass fired with; the hook could give
    // another value if asked again.
    state_.lead = lead;
    ++state_.fired;
    state_.lateness.push_back(lateness);
    if (state_.lateness.size() > kLatenessKept) state_.lateness.pop_front();
    write(fmt::format("timer: {:.1f} ms after the moment", lateness));
    fired_out = true;
    moment_out = *moment;
    return true;
  }
}

void Driver::after_pass(bool fired, Instant moment) {
  Schedule& s = state_.schedule;
  // Asked before the tick, so a reason that has ended no longer stops the model when it looks at
  // its moments.
  if (!s.away_reasons.empty() && hooks_.probe) {
    for (const auto& fact : hooks_.probe()) {
      if (!fact.in_force && s.is_away(fact.reason)) s.back(fact.reason);
    }
  }
  // The lead in model seconds: the timer fired that much early, and without it the model would not
  // yet count the moment as due.
  s.tick(fired ? state_.lead * speed_ : 0);
  // After the tick, because a show played in it may have taken the window. The hook discards it
  // only if none did, and `dropped_count` is left alone: it counts windows whose moment was
  // replaced.
  if (fired && state_.made && state_.made_for == moment) {
    state_.made = false;
    if (hooks_.drop_prepared) hooks_.drop_prepared();
  }
}

std::shared_ptr<Driver> start_app_driver(const ScheduleSettings& settings,
                                         ScheduleHooks model_hooks, DriverHooks driver_hooks) {
  Schedule model = Schedule::from_settings(settings, std::move(model_hooks), 60);
  if (driver_hooks.probe) {
    // Marked before the thread exists, so its first look already finds the model stopped; the
    // probe must also be used before the hooks are moved into the driver.
    for (const auto& fact : driver_hooks.probe()) {
      if (fact.in_force) model.away(fact.reason);
    }
  }
  model.announce();
  auto driver = Driver::create(std::move(model), 1, 3, std::move(driver_hooks));
  driver->spawn("skydrift-timer");
  return driver;
}

}  // namespace skydrift::schedule
