// The schedule check: a script played against a fresh model and driver on a fast clock.
#include "skydrift/schedule/check.hpp"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>

#include "skydrift/schedule/driver.hpp"

namespace skydrift::schedule {
namespace {

using Steady = std::chrono::steady_clock;

// At a speed of 60 this is 14 / 60, about 0.23 real seconds. It has to stay below the script's
// gaps: the show played at minute 10.25 is over at about 10.48, before the reset at 10.5.
constexpr double kPretendShow = 14;  // seconds of the check's clock a pretend show is on
constexpr std::string_view kPlayNowIgnored = "check: Play now: a show is on, ignored";

// Played strictly in array order, so entries must be sorted by minute; the order also decides
// between equal minutes. At 10.75 the range is set before the mode changes, because the verdict
// expects 1-2 minutes from the first random interval on. The verdict finds steps by their exact
// text, so a changed text here needs the same change there. The closing "end" matches no action
// and only keeps the run open until 19.5, past the o'clock at minute 18.
constexpr std::array kScript{
    ScriptStep{0, "work 1 1"},     ScriptStep{0, "start"},         ScriptStep{4.5, "pause"},
    ScriptStep{5.5, "resume"},     ScriptStep{6.25, "off"},        ScriptStep{7.25, "on"},
    ScriptStep{8.5, "lock"},       ScriptStep{9.5, "unlock"},      ScriptStep{10.25, "play"},
    ScriptStep{10.5, "reset"},     ScriptStep{10.75, "range 1 2"}, ScriptStep{10.75, "mode random"},
    ScriptStep{16, "mode hourly"}, ScriptStep{19.5, "end"},
};

// The check's clock: `start` plus the real seconds since the check began, times `speed`.
struct CheckClock {
  Steady::time_point began;
  Instant start;
  double speed;

  double real() const { return std::chrono::duration<double>(Steady::now() - began).count(); }
  Instant now() const { return start + real() * speed; }
};

// The record with its lock, shared by the check's thread, the hooks and the driver's thread.
struct Shared {
  // Set once, before any hook or thread can reach it, and only read after that, so it is used
  // without the lock.
  CheckClock clock;
  // Taken by the model's hooks while the driver's lock is held. Code holding it must therefore not
  // call into the driver, or the two locks would be taken in opposite orders.
  std::mutex mutex;
  CheckRecord record;

  void log(std::string_view line) {
    // The time is read before waiting for the lock, so the stamp tells when the line was written,
    // not when its turn came. At speed 60, 4.5 real seconds are shown as minute 4.500.
    const double real = clock.real();
    const double minutes = real * clock.speed / 60;
    std::lock_guard lock(mutex);
    record.log.push_back(fmt::format("min {:6.3f} (real {:7.3f} s) {}", minutes, real, line));
  }
};

// Splits at each single space; the views point into `text`, which must outlive them. The result
// has at least one word, even for an empty text, so callers may use front() unchecked. "work 1 1"
// gives "work", "1", "1".
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  for (std::size_t at = 0;;) {
    const std::size_t space = text.find(' ', at);
    words.push_back(text.substr(at, space == std::string_view::npos ? space : space - at));
    if (space == std::string_view::npos) return words;
    at = space + 1;
  }
}

// An unsigned 32-bit decimal, "+" allowed in front; anything else counts as 1.
std::uint32_t number_at(const std::vector<std::string_view>& words, std::size_t index) {
  if (index >= words.size()) return 1;
  std::string_view word = words[index];
  // from_chars accepts no plus sign, so one is taken off first.
  if (word.starts_with('+')) word.remove_prefix(1);
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // The whole word must be used up: "12x" stops early, "-1" is no unsigned number and "4294967296"
  // overflows, so all three give 1.
  if (word.empty() || error != std::errc() || end != word.data() + word.size()) return 1;
  return value;
}

// Runs on the check's thread. Apart from "play", which also writes the record itself, every step
// is just one change operation of the driver; an unknown word does nothing.
void carry_out(std::string_view text, Driver& driver, Shared& shared) {
  const auto words = words_of(text);
  const std::string_view word = words.front();
  if (word == "work") {
    driver.set_pomodoro_minutes(number_at(words, 1), number_at(words, 2));
  } else if (word == "start" || word == "pause" || word == "resume" || word == "reset") {
    driver.action(word);
  } else if (word == "off" || word == "on") {
    driver.set_enabled(word == "on");
  } else if (word == "lock") {
    driver.away("test-lock");
  } else if (word == "unlock") {
    driver.back("test-lock", {});
  } else if (word == "play") {
    {
      // The busy test and the new show's entry share one lock, so the timer thread's `play` hook
      // cannot record a show between them.
      std::lock_guard lock(shared.mutex);
      const Instant now = shared.clock.now();
      if (now < shared.record.busy_until) {
        // Pushed directly, since Shared::log would lock the same non-recursive mutex again; the
        // line therefore carries no time stamp.
        shared.record.log.emplace_back(kPlayNowIgnored);
        return;
      }
      shared.record.shows.push_back({"Play now", now, now});
      shared.record.busy_until = now + kPretendShow;
    }
    // Called only after the block above has released the record's lock: the model's hooks take
    // that lock under the driver's, so keeping it here could deadlock.
    driver.played_now();
  } else if (word == "range") {
    driver.set_random_range(number_at(words, 1), number_at(words, 2));
  } else if (word == "mode") {
    driver.set_mode(mode_from_text(words.size() > 1 ? words[1] : std::string_view()));
  }
}

// Rounded to 3 decimals in its shortest form, with at least one decimal: 1.0, 3.017.
std::string minute_text(double minutes) {
  double rounded = std::round(minutes * 1000) / 1000;
  if (rounded == 0) rounded = 0;  // no "-0.0"
  std::string text = fmt::format("{}", rounded);
  // The letters catch forms that must not get a ".0": an exponent has an "e", and "inf" and "nan"
  // both have an "n".
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

std::string minutes_list(const std::vector<double>& minutes) {
  std::string out = "[";
  for (std::size_t i = 0; i < minutes.size(); ++i) {
    if (i > 0) out += ", ";
    out += minute_text(minutes[i]);
  }
  return out + "]";
}

}  // namespace

std::span<const ScriptStep> check_script() {
  return kScript;
}

Instant check_clock_start(Instant wall_now, double offset) {
  // 1080 s are 18 minutes: at 14:05 the next o'clock is 15:00, so the clock starts at 14:42 and
  // its minute 18 is 15:00. That lies between the script's "mode hourly" at 16 and its "end" at
  // 19.5.
  return next_oclock(wall_now, offset) - 1080;
}

// Builds the model with hooks that read the fast clock and write the shared record, hands it to a
// driver, plays the script on the calling thread while the timer thread fires the moments, then
// judges the record. It blocks for the whole script: 19.5 minutes at speed 60 are 19.5 real
// seconds.
CheckResult check(double speed, std::function<double(Instant)> local_offset, Instant wall_now) {
  const Steady::time_point began = Steady::now();
  if (!local_offset) local_offset = system_local_offset;
  const Instant start = check_clock_start(wall_now, local_offset(wall_now));
  // Shared ownership, because the driver's thread is detached and is not waited for at the end:
  // the hooks it still holds keep the record alive after this function returns.
  auto shared = std::make_shared<Shared>();
  shared->clock = CheckClock{began, start, speed};

  Schedule model(true, ScheduleMode::pomodoro);
  // The limit is in seconds of the model's clock, so it grows with the speed to remain 60 real
  // seconds.
  model.late_limit = 60 * speed;
  model.hooks.now = [shared] { return shared->clock.now(); };
  model.hooks.local_offset = local_offset;
  model.hooks.is_busy = [shared] {
    std::lock_guard lock(shared->mutex);
    return shared->clock.now() < shared->record.busy_until;
  };
  model.hooks.play = [shared](const std::string& label, Instant moment) {
    std::lock_guard lock(shared->mutex);
    const Instant now = shared->clock.now();
    shared->record.shows.push_back({label, moment, now});
    shared->record.busy_until = now + kPretendShow;
  };
  model.hooks.log = [shared](const std::string& line) { shared->log(line); };
  // Done before the driver exists, while this thread is still the model's only user.
  model.announce();

  DriverHooks hooks;
  // No away facts, so the timer thread's polls never end the script's "test-lock"; only the
  // "unlock" step does.
  hooks.probe = [] { return std::vector<AwayFact>{}; };
  hooks.log = [shared](const std::string& line) { shared->log(line); };
  // With 0 for `ahead` no show window is ever prepared, and without a `lead` hook moments fire on
  // time, not early.
  auto driver = Driver::create(std::move(model), speed, 0, std::move(hooks));
  driver->spawn("skydrift-check");

  for (const ScriptStep& step : kScript) {
    // Each deadline counts from the beginning, so a late step does not push back those after it.
    // At speed 60, minute 4.5 is due 4.5 real seconds after `began`.
    std::this_thread::sleep_until(began +
                                  std::chrono::duration_cast<Steady::duration>(
                                      std::chrono::duration<double>(step.minute * 60 / speed)));
    {
      std::lock_guard lock(shared->mutex);
      // The real time of the step is kept because the verdict derives the expected moments from
      // it, not from the planned minute.
      shared->record.steps.push_back({std::string(step.text), shared->clock.now()});
    }
    shared->log(fmt::format("check: {}", step.text));
    carry_out(step.text, *driver, *shared);
  }

  driver->stop();
  // Read before the record's lock is taken: stats() needs the driver's lock, and that one always
  // comes first.
  const std::uint32_t fired = driver->stats().fired;
  // Still needed after stop(), since the timer thread may be finishing a pass and writing to the
  // record.
  std::lock_guard lock(shared->mutex);
  return check_verdict(shared->record, speed, start, fired, shared->clock.real());
}

// Works only from its arguments and the script, so it can be fed a made-up record. Times are
// turned into minutes since `start`, and five separate judgements are joined into `ok`; the count
// of fired moments is reported but not judged.
CheckResult check_verdict(const CheckRecord& record, double speed, Instant start,
                          std::uint32_t fired, double real_seconds) {
  const auto minute_of = [start](Instant t) { return (t - start) / 60; };
  const auto step_minute = [&](std::string_view text, double missing) {
    // The first step with exactly this text counts; `missing` stands in when the run never reached
    // it.
    for (const auto& step : record.steps) {
      if (step.text == text) return minute_of(step.at);
    }
    return missing;
  };
  const auto late_ms = [speed](const CheckShow& show) {
    // Clock seconds back to real milliseconds: 3 s late at speed 60 is 50 ms.
    return (show.fired - show.moment) / speed * 1000;
  };

  CheckResult result;
  auto& lines = result.lines;
  lines.push_back(fmt::format(
      "the check's own clock, {:.0f} times faster than real time, a pretend show of 14 s of that "
      "clock; the app's own schedule and settings untouched",
      speed));
  lines.emplace_back();
  lines.emplace_back(
      "[script, minutes of the check's clock: planned -> when the step really came]");
  std::string steps_line;
  for (std::size_t i = 0; i < record.steps.size() && i < kScript.size(); ++i) {
    if (i > 0) steps_line += "; ";
    steps_line += fmt::format("{} {} ({:.3f})", kScript[i].minute, kScript[i].text,
                              minute_of(record.steps[i].at));
  }
  lines.push_back(steps_line);
  lines.emplace_back();
  lines.emplace_back(
      "[shows: planned -> the timer fired, minutes of the check's clock; real ms late]");
  for (const auto& show : record.shows) {
    lines.push_back(fmt::format("{:28} planned {:7.3f}  fired {:7.3f}  late {:6.1f} ms real",
                                show.label, minute_of(show.moment), minute_of(show.fired),
                                late_ms(show)));
  }
  lines.emplace_back();
  lines.emplace_back("[verdict]");

  // Pomodoro: the one-minute phases, stretched by the paused, switched-off and locked minutes.
  const double s = step_minute("start", 0), p = step_minute("pause", 0);
  const double r = step_minute("resume", 0), f = step_minute("off", 0);
  const double o = step_minute("on", 0), l = step_minute("lock", 0);
  const double u = step_minute("unlock", 0);
  // Each stop moves the end of the phase it interrupts. With the planned minutes, the fifth phase
  // would end at 5 and has 0.5 left at the pause (4.5), so resuming at 5.5 ends it at 6. The sixth
  // would end at 7, has 0.75 left at 6.25 and ends at 8. The seventh would end at 9, has 0.5 left
  // at 8.5 and ends at 10.
  const double e5 = r + (s + 5 - p);
  const double e6 = o + 1 + e5 - f;
  const double e7 = 1 + e6 - l + u;
  const std::vector<double> expected{s + 1, s + 2, s + 3, s + 4, e5, e6, e7};
  const std::vector<double> nominal{1, 2, 3, 4, 6, 8, 10};
  std::vector<double> pomodoro;
  for (const auto& show : record.shows) {
    if (show.label.starts_with("pomodoro")) pomodoro.push_back(minute_of(show.moment));
  }
  bool pomodoro_ok = pomodoro.size() == expected.size();
  for (std::size_t i = 0; pomodoro_ok && i < pomodoro.size(); ++i) {
    // 0.01 minutes are 0.6 s of the check's clock, or 10 real ms at speed 60: room for the gap
    // between noting a step and the model acting on it.
    pomodoro_ok = std::fabs(pomodoro[i] - expected[i]) <= 0.01;
  }
  lines.push_back(fmt::format(
      "pomodoro: moments {}; expected {} from the steps' real times (nominally {}), each within "
      "{} min: {}",
      minutes_list(pomodoro), minutes_list(expected), minutes_list(nominal), "0.01",
      pomodoro_ok ? "OK" : "WRONG"));

  std::vector<double> lateness;
  for (const auto& show : record.shows) {
    // A show from "Play now" has its own start as its moment, so its lateness of 0 would say
    // nothing about the timer.
    if (show.label != "Play now") lateness.push_back(late_ms(show));
  }
  // Without any timed show there is no proof, so an empty list fails; the random check does the
  // same.
  bool timer_ok = !lateness.empty();
  for (double v : lateness) timer_ok = timer_ok && v >= 0 && v < 100;
  lines.push_back(fmt::format("the timer after each moment: {} (each 0-100 ms: {})",
                              lateness_summary(lateness), timer_ok ? "OK" : "NO"));

  std::vector<double> intervals;
  double last = step_minute("mode random", 10.75);
  for (const auto& show : record.shows) {
    if (show.label != "random") continue;
    intervals.push_back(minute_of(show.moment) - last);
    // The next interval counts from when this show fired, not from its planned moment, so its
    // lateness is not added to the interval.
    last = minute_of(show.fired);
  }
  bool random_ok = !intervals.empty();
  std::string interval_texts;
  for (double v : intervals) {
    random_ok = random_ok && v >= 0.99 && v <= 2.01;
    if (!interval_texts.empty()) interval_texts += ", ";
    interval_texts += fmt::format("{:.2f}", v);
  }
  lines.push_back(
      fmt::format("random: {} shows, minutes after the last show [{}], each within "
                  "1-2: {}",
                  intervals.size(), interval_texts, random_ok ? "OK" : "NO"));

  std::vector<double> hourly;
  for (const auto& show : record.shows) {
    if (show.label.starts_with("hourly")) hourly.push_back(minute_of(show.moment));
  }
  // Exactly one show is wanted. The o'clock does not depend on when the steps came, so the
  // tolerance only has to cover floating-point rounding.
  const bool hourly_ok = hourly.size() == 1 && std::fabs(hourly.front() - 18) <= 0.000001;
  lines.push_back(fmt::format("every hour: {}, expected [{}] (that clock's o'clock): {}",
                              minutes_list(hourly), "18", hourly_ok ? "OK" : "WRONG"));

  const std::array<std::pair<double, double>, 3> quiet_spans{std::pair{p, r}, std::pair{f, o},
                                                             std::pair{l, u}};
  bool quiet_ok = true;
  for (const auto& show : record.shows) {
    const double m = minute_of(show.moment);
    for (const auto& [from, to] : quiet_spans) {
      // Strict bounds: a moment that falls exactly on the stopping or resuming step is allowed.
      if (m > from && m < to) quiet_ok = false;
    }
  }
  lines.push_back(fmt::format("no show while paused, off or locked: {}", quiet_ok ? "OK" : "NO"));

  result.ok = pomodoro_ok && timer_ok && random_ok && hourly_ok && quiet_ok;
  result.fired = fired;
  lines.push_back(fmt::format("ALL: {}", result.ok ? "OK" : "SOMETHING IS WRONG (see above)"));
  lines.push_back(
      fmt::format("the timer fired {} times; the check took {:.1f} s real", fired, real_seconds));
  lines.emplace_back();
  lines.emplace_back("[the check's log]");
  // The log is copied here, so the caller must keep the record from changing until this returns.
  lines.insert(lines.end(), record.log.begin(), record.log.end());
  return result;
}

}  // namespace skydrift::schedule
