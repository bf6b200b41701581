// The schedule model: modes, the pomodoro's countdown, away reasons and the outcome lines.
#include "skydrift/schedule/schedule.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>

#include "skydrift/schedule/system.hpp"

namespace skydrift::schedule {
namespace {

constexpr double kSecondsPerDay = 86400;
constexpr double kSecondsPerHour = 3600;
// A clock read a few hundred nanoseconds off must not turn 25:00 into 25:01.
constexpr double kDurationSlack = 1e-6;

// Whole local seconds of the day, 0..86399.
std::int64_t seconds_of_day(double local) {
  // A non-finite time reads as midnight, since casting NaN or infinity to an integer is undefined.
  if (!std::isfinite(local)) return 0;
  // Flooring the day count keeps times before 1970 in range: -1 gives -1 + 86400 = 86399, the last
  // second of the day.
  const double day = std::floor(local) - std::floor(local / kSecondsPerDay) * kSecondsPerDay;
  return std::clamp(static_cast<std::int64_t>(day), std::int64_t{0}, std::int64_t{86399});
}

std::string_view on_off(bool on) {
  return on ? "on" : "off";
}

}  // namespace

// Text other than "hourly" or "random", the empty string included, selects pomodoro without an
// error.
ScheduleMode mode_from_text(std::string_view text) {
  if (text == "hourly") return ScheduleMode::hourly;
  if (text == "random") return ScheduleMode::random;
  return ScheduleMode::pomodoro;
}

std::string_view mode_name(ScheduleMode mode) {
  switch (mode) {
    case ScheduleMode::hourly:
      return "hourly";
    case ScheduleMode::random:
      return "random";
    case ScheduleMode::pomodoro:
      break;
  }
  return "pomodoro";
}

std::string_view run_name(Run run) {
  switch (run) {
    case Run::running:
      return "running";
    case Run::paused:
      return "paused";
    case Run::ready:
      break;
  }
  return "ready";
}

std::string_view phase_name(Phase phase) {
  return phase == Phase::Break ? "Break" : "Work";
}
std::string_view phase_label(Phase phase) {
  return phase == Phase::Break ? "rest" : "work";
}

// Rounds up, so a started second counts whole: 59.2 gives "1:00", and only the last instant shows
// "0:00". Minutes do not wrap into hours, so 5400 gives "90:00". Negative and non-finite input
// gives "0:00", and the upper clamp keeps the cast in range.
std::string duration_text(double seconds) {
  double whole = std::isfinite(seconds) ? std::ceil(seconds - kDurationSlack) : 0;
  whole = std::clamp(whole, 0.0, 1e15);
  const auto total = static_cast<std::int64_t>(whole);
  return fmt::format("{}:{:02}", total / 60, total % 60);
}

std::string time_text(Instant t, double offset) {
  const auto s = seconds_of_day(t + offset);
  return fmt::format("{:02}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
}

std::string hour_text(Instant t, double offset) {
  return time_text(t, offset).substr(0, 5);
}

std::string time_with_millis_text(Instant t, double offset) {
  const double local = t + offset;
  const auto s = seconds_of_day(local);
  const double fraction = std::isfinite(local) ? local - std::floor(local) : 0;
  // Cuts instead of rounding, so .9996 stays .999 and cannot spill into a second that the other
  // fields do not show.
  const int millis = std::clamp(static_cast<int>(fraction * 1000), 0, 999);
  return fmt::format("{:02}:{:02}:{:02}.{:03}", s / 3600, s / 60 % 60, s % 60, millis);
}

// The result lies after t even when t is exactly on the hour. Rounding is done in local time,
// which matters for half-hour zones: t = 0 with offset 19800 (05:30 local) gives 1800, which is
// 06:00 local.
Instant next_oclock(Instant t, double offset) {
  return std::floor((t + offset) / kSecondsPerHour) * kSecondsPerHour - offset + kSecondsPerHour;
}

Instant wall_clock() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  if (ns < 0) return 0;
  // Whole seconds plus the 100-ns remainder, the resolution of the system's precise time.
  const auto whole_seconds = ns / 1'000'000'000;
  // The remainder is taken first: 1,234,567,890 ns leaves 234,567,890, or 2,345,678 steps of 100
  // ns.
  const auto hundreds_of_ns = ns % 1'000'000'000 / 100;
  return static_cast<double>(whole_seconds) + static_cast<double>(hundreds_of_ns) * 1e-7;
}

// Reads the local calendar fields as if they were UTC and subtracts the true moment: two hours
// east of UTC, t = 0 has local fields 02:00, hence 7200. A time that cannot be converted counts as
// UTC.
double system_local_offset(Instant t) {
  if (!std::isfinite(t) || std::fabs(t) > 1e15) return 0;
  const auto whole = static_cast<std::time_t>(std::floor(t));
  const auto local = local_fields(whole);
  if (!local) return 0;
  const auto as_utc = utc_moment(*local);
  if (!as_utc) return 0;
  return static_cast<double>(*as_utc - whole);
}

// Each step can be undone modulo 2^64, so different inputs give different outputs.
std::uint64_t splitmix64_mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

double draw_between(double lo, double hi) {
  static std::atomic<std::uint64_t> counter{0};
  // Advancing the counter on each call separates draws that read the same clock value. Relaxed
  // order is enough because no other data depends on the counter.
  const std::uint64_t before = counter.fetch_add(0x9E3779B97F4A7C15ULL, std::memory_order_relaxed);
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  // Nanoseconds since 1970 at the precise clock's 100-ns resolution; 1 for a clock before 1970.
  const std::uint64_t time_term = ns < 0 ? 1 : static_cast<std::uint64_t>(ns / 100) * 100;
  const std::uint64_t bits = splitmix64_mix(before + time_term) >> 11;
  // The 53 bits left by the shift fit a double exactly, so u lies in [0, 1). With lo 10, hi 20 and
  // u 0.25 the result is 12.5.
  const double u = static_cast<double>(bits) * 0x1.0p-53;
  return lo + u * (hi - lo);
}

Schedule::Schedule(bool on, ScheduleMode active) : mode(active), enabled(on) {}

Schedule Schedule::from_settings(const ScheduleSettings& settings, ScheduleHooks with,
                                 double limit) {
  Schedule schedule(settings.enabled, mode_from_text(settings.mode));
  // The hooks go in before the setters, which already log through them and, in random mode, draw a
  // moment with their clock when the range changes.
  schedule.hooks = std::move(with);
  schedule.late_limit = limit;
  schedule.set_pomodoro_minutes(settings.work_minutes, settings.break_minutes);
  schedule.set_random_range(settings.random_from, settings.random_to);
  return schedule;
}

Instant Schedule::now() const {
  return hooks.now ? hooks.now() : wall_clock();
}

double Schedule::offset_at(Instant t) const {
  return hooks.local_offset ? hooks.local_offset(t) : system_local_offset(t);
}

void Schedule::write(const std::string& line) const {
  if (hooks.log) hooks.log(line);
}

std::string Schedule::time_of(Instant t) const {
  return time_text(t, offset_at(t));
}
std::string Schedule::hour_of(Instant t) const {
  return hour_text(t, offset_at(t));
}
Instant Schedule::oclock_after(Instant t) const {
  return next_oclock(t, offset_at(t));
}

void Schedule::announce() {
  write(fmt::format("schedule: mode {}, switch {}", mode_name(mode), on_off(enabled)));
  announce_mode();
}

// Besides logging, this sets the first moment of the hourly and random modes. It does so even
// while stopped: tick() then ignores the moment, and stop_or_go() renews or keeps it later.
void Schedule::announce_mode() {
  const std::string_view suffix = stopped() ? " (once on)" : "";
  switch (mode) {
    case ScheduleMode::pomodoro:
      write(fmt::format("pomodoro: ready, waits for Start ({} + {} min)", work_minutes,
                        break_minutes));
      break;
    case ScheduleMode::hourly:
      hourly_next = oclock_after(now());
      write(fmt::format("hourly: next show at {}{}", hour_of(*hourly_next), suffix));
      break;
    case ScheduleMode::random:
      draw_random(now(), fmt::format("mode on{}", suffix));
      break;
  }
}

void Schedule::draw_random(Instant from, std::string_view reason) {
  // A reversed range is accepted: 30-10 draws between 10 and 30 minutes, while the log shows it as
  // set.
  const double lo = std::min(random_from, random_to);
  const double hi = std::max(random_from, random_to);
  const double minutes = hooks.random_between ? hooks.random_between(lo, hi) : draw_between(lo, hi);
  random_next = from + minutes * 60;
  write(fmt::format("random: next in {:.2f} min ({}-{}), at {}, {}", minutes, random_from,
                    random_to, time_of(*random_next), reason));
}

void Schedule::set_mode(ScheduleMode new_mode) {
  if (new_mode == mode) return;
  // Settles a moment already due in the old mode before its state is cleared below.
  tick();
  write(fmt::format("mode: {} -> {}", mode_name(mode), mode_name(new_mode)));
  mode = new_mode;
  until.reset();
  left = 0;
  phase = Phase::Work;
  run = Run::ready;
  hourly_next.reset();
  random_next.reset();
  announce_mode();
}

void Schedule::set_enabled(bool on) {
  if (on == enabled) return;
  tick();
  // Taken before the switch flips, because stop_or_go() acts on the change: switching on while an
  // away reason holds leaves the shows stopped and must not restart them.
  const bool was_stopped = stopped();
  enabled = on;
  write(fmt::format("switch: {}", on_off(on)));
  stop_or_go(was_stopped);
}

// A phase in progress keeps its end, since tick() reads these lengths only when it sets up the
// next phase.
void Schedule::set_pomodoro_minutes(std::uint32_t work, std::uint32_t rest) {
  if (work == work_minutes && rest == break_minutes) return;
  work_minutes = work;
  break_minutes = rest;
  write(fmt::format("pomodoro: {} + {} min{}", work, rest,
                    run == Run::ready ? "" : ", from the next phase"));
}

void Schedule::set_random_range(std::uint32_t from, std::uint32_t to) {
  if (from == random_from && to == random_to) return;
  random_from = from;
  random_to = to;
  if (mode == ScheduleMode::random) draw_random(now(), "new range");
}

// The switched_on hook runs after the model is on, and only when an action such as Start flipped
// the switch; a direct set_enabled() call does not reach it.
void Schedule::switch_on_for(std::string_view action) {
  if (enabled) return;
  write(fmt::format("{} while off: the switch goes on", action));
  set_enabled(true);
  if (hooks.switched_on) hooks.switched_on();
}

void Schedule::start() {
  tick();
  if (mode != ScheduleMode::pomodoro || run != Run::ready) return;
  // Must come while run is still ready: set_enabled() syncs the countdown, and with run already at
  // running it would start from the old value of left.
  switch_on_for("Start");
  left = work_minutes * 60.0;
  phase = Phase::Work;
  run = Run::running;
  write(fmt::format("pomodoro: Start, work {} min{}", work_minutes,
                    stopped() ? " (stands until back)" : ""));
  sync_countdown();
}

void Schedule::pause() {
  // If the phase has just ended, it turns over first, so the pause holds the new phase and not an
  // expired one.
  tick();
  if (run != Run::running) return;
  run = Run::paused;
  write("pomodoro: Pause");
  sync_countdown();
}

void Schedule::resume() {
  tick();
  const bool was_paused = run == Run::paused;
  // Resume also applies to a pomodoro that is running but stands because the switch is off; there,
  // switching on is enough to restart the countdown.
  if (!was_paused && !(run == Run::running && !enabled)) return;
  switch_on_for("Resume");
  if (was_paused) {
    run = Run::running;
    write("pomodoro: Resume");
  }
  sync_countdown();
}

void Schedule::reset() {
  tick();
  if (run == Run::ready) return;
  until.reset();
  left = 0;
  phase = Phase::Work;
  run = Run::ready;
  write("pomodoro: Reset, waits for Start");
}

// Reasons add up and repeats are ignored, so shows stay stopped until back() has removed the last
// one. The tick() must precede the insertion, as it does nothing once a reason stands.
void Schedule::away(std::string_view reason) {
  if (is_away(reason)) return;
  tick();
  const bool was_stopped = stopped();
  away_reasons.emplace(reason);
  write(fmt::format("away: {} ({})", reason, fmt::join(away_reasons, ", ")));
  stop_or_go(was_stopped);
}

void Schedule::back(std::string_view reason) {
  const auto found = away_reasons.find(reason);
  if (found == away_reasons.end()) return;
  const bool was_stopped = stopped();
  away_reasons.erase(found);
  write(fmt::format("back: {}{}", reason,
                    away_reasons.empty()
                        ? std::string()
                        : fmt::format(" (still away: {})", fmt::join(away_reasons, ", "))));
  stop_or_go(was_stopped);
}

bool Schedule::is_away(std::string_view reason) const {
  return away_reasons.contains(reason);
}

std::vector<std::string> Schedule::away_list() const {
  return {away_reasons.begin(), away_reasons.end()};
}

// Hourly moments are absolute, so a clock set from 10:20 back to 08:05 would otherwise wait for
// 11:00 instead of 09:00. A jump forward past the hour drops that show without playing it.
void Schedule::clock_changed() {
  if (mode != ScheduleMode::hourly || !hourly_next) return;
  const Instant next = oclock_after(now());
  if (next == *hourly_next) return;
  hourly_next = next;
  write(fmt::format("hourly: the clock changed, next show at {}", hour_of(next)));
}

// Replaces the moment already drawn, so the random gap is counted from this call.
void Schedule::after_show(std::string_view label) {
  if (mode != ScheduleMode::random) return;
  draw_random(now(), fmt::format("after {}", label));
}

// Handles at most one due moment per call. A moment up to early seconds ahead counts as due: with
// early 0.05, one that is 0.03 s away fires now and is logged as 0.02 s late.
void Schedule::tick(double early) {
  if (stopped()) return;
  const Instant t = now() + early;
  switch (mode) {
    case ScheduleMode::pomodoro: {
      if (!until || t < *until || run != Run::running) return;
      const Phase old = phase;
      const Phase next = old == Phase::Work ? Phase::Break : Phase::Work;
      // Suppose work ended at 1000 and the break lasts 300 s. Found at 1010, the break still ends
      // at 1300; found at 1400, it was missed whole and a full one runs to 1700.
      const double length = (next == Phase::Break ? break_minutes : work_minutes) * 60.0;
      const Instant moment = *until;
      // The rhythm holds unless the whole next phase was missed.
      const Instant end = t < moment + length ? moment + length : t + length;
      phase = next;
      until = end;
      write(fmt::format("pomodoro: {} is over, {} {} until {}", phase_name(old), phase_name(next),
                        duration_text(length), time_of(end)));
      fire(fmt::format("pomodoro, {} over", phase_name(old)), moment, t);
      break;
    }
    case ScheduleMode::hourly: {
      if (!hourly_next || t < *hourly_next) return;
      const Instant moment = *hourly_next;
      // Counted from t, not from the old moment, so missed hours collapse into one: 09:00 found at
      // 11:20 fires once and moves on to 12:00.
      hourly_next = oclock_after(t);
      fire(fmt::format("hourly, {}", hour_of(moment)), moment, t);
      write(fmt::format("hourly: next show at {}", hour_of(*hourly_next)));
      break;
    }
    case ScheduleMode::random: {
      if (!random_next || t < *random_next) return;
      // The next draw follows whether fire() played the show or skipped it.
      fire("random", *random_next, t);
      draw_random(t, "after the last one");
      break;
    }
  }
}

// Decides only whether the show plays. The callers move the schedule on in either case, so a
// skipped show is not retried.
void Schedule::fire(const std::string& label, Instant moment, Instant at) {
  const double late = at - moment;
  // Lateness equal to the limit still plays.
  if (late > late_limit) {
    write(
        fmt::format("show: {}: not played, found {:.0f} s after its moment (an unannounced sleep?)",
                    label, late));
    return;
  }
  if (hooks.is_busy && hooks.is_busy()) {
    write(fmt::format("show: {}: skipped, a show is on", label));
    return;
  }
  if (hooks.quiet) {
    if (const auto why = hooks.quiet()) {
      write(fmt::format("show: {}: skipped, {}", label, *why));
      return;
    }
  }
  write(fmt::format("show: {} ({:.3f} s after its moment)", label, late));
  if (hooks.play) hooks.play(label, moment);
}

// Keeps one rule: a moving countdown is held in until as an absolute end, a standing one in left
// as seconds. Stopped at 700 with until at 1000, left becomes 300; going on at 5000 sets until to
// 5300. Repeated calls change nothing.
void Schedule::sync_countdown() {
  if (mode == ScheduleMode::pomodoro && run == Run::running && !stopped()) {
    if (until) return;
    until = now() + left;
    write(fmt::format("pomodoro: {} runs, {} left, until {}", phase_name(phase),
                      duration_text(left), time_of(*until)));
    return;
  }
  if (!until) return;
  // An end already past leaves 0, so the phase ends at the first tick() after the countdown goes
  // on.
  left = std::max(0.0, *until - now());
  until.reset();
  write(fmt::format("pomodoro: {} stands, {} left", phase_name(phase), duration_text(left)));
}

// Call it after changing the switch or the away reasons, with stopped() as it was before. Moments
// that passed during the stop are logged, not played.
void Schedule::stop_or_go(bool was_stopped) {
  sync_countdown();
  const bool is_stopped = stopped();
  if (is_stopped == was_stopped) return;
  if (is_stopped) {
    write(fmt::format("shows: stopped ({})", enabled ? "away" : "off"));
    return;
  }
  const Instant t = now();
  switch (mode) {
    case ScheduleMode::pomodoro:
      break;
    case ScheduleMode::hourly:
      if (hourly_next && t >= *hourly_next) {
        write(fmt::format("hourly: {} went by meanwhile, not played", hour_of(*hourly_next)));
      }
      hourly_next = oclock_after(t);
      write(fmt::format("hourly: next show at {}", hour_of(*hourly_next)));
      break;
    case ScheduleMode::random:
      // A random moment survives a short stop; a new one is drawn only if it has passed or none
      // was set.
      if (random_next && t < *random_next) {
        write("random: the next moment is still ahead, kept");
        break;
      }
      if (random_next) write("random: its moment went by meanwhile, not played");
      draw_random(t, "back");
      break;
  }
}

// Empty while stopped, although the hourly or random moment may still be stored, and for a
// pomodoro that is ready or paused.
std::optional<Instant> Schedule::next_moment() const {
  if (stopped()) return std::nullopt;
  switch (mode) {
    case ScheduleMode::hourly:
      return hourly_next;
    case ScheduleMode::random:
      return random_next;
    case ScheduleMode::pomodoro:
      break;
  }
  return until;
}

PomodoroView Schedule::pomodoro_view() const {
  PomodoroView view{run, phase, until.has_value(), left};
  // The clamp covers the time between the end of a phase and the tick() that turns it over.
  if (until) view.seconds_left = std::max(0.0, *until - now());
  return view;
}

}  // namespace skydrift::schedule
