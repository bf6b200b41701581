// The schedule model: decides when a show happens.
//
// A plain value holding the three modes (pomodoro, hourly, random), the switch, the pomodoro's
// countdown, the next moment of each mode and the reasons the user is away. It knows nothing of
// threads or windows: time, the local offset, random draws, shows and log lines all go through
// `ScheduleHooks`. Every operation succeeds or does nothing and tells what happened in log lines.
// One owner at a time (the driver, under its lock); hooks must not call back into that owner.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace skydrift::schedule {

// Seconds on the model's clock; in the app, wall-clock seconds since 1970-01-01 00:00 UTC.
using Instant = double;

enum class ScheduleMode : std::uint8_t { pomodoro = 0, hourly = 1, random = 2 };
enum class Run : std::uint8_t { ready = 0, running = 1, paused = 2 };
enum class Phase : std::uint8_t { Work = 0, Break = 1 };

// "pomodoro", "hourly" or "random"; any other text (compared byte for byte) is pomodoro.
ScheduleMode mode_from_text(std::string_view text);
std::string_view mode_name(ScheduleMode mode);
std::string_view run_name(Run run);         // "ready", "running", "paused"
std::string_view phase_name(Phase phase);   // log lines: "Work", "Break"
std::string_view phase_label(Phase phase);  // panel and status lines: "work", "rest"

// Texts of the schedule's lines. `offset` is local time minus UTC at `t`, in seconds.
std::string duration_text(double seconds);                    // "25:00", "4:05"; rounded up, >= 0
std::string time_text(Instant t, double offset);              // "14:05:09"
std::string hour_text(Instant t, double offset);              // "14:05"
std::string time_with_millis_text(Instant t, double offset);  // "14:05:09.250"

// The first local o'clock strictly after `t` (at exactly 14:00:00 it is 15:00:00).
Instant next_oclock(Instant t, double offset);

// The app's clock hooks: the wall clock (0 before 1970) and the time zone's offset at an
// instant (0 when the conversion fails).
Instant wall_clock();
double system_local_offset(Instant t);

// The process-wide draw: uniform in [lo, hi), exactly lo when lo == hi.
double draw_between(double lo, double hi);
// The SplitMix64 finaliser the draw passes its seed through.
std::uint64_t splitmix64_mix(std::uint64_t z);

struct ScheduleHooks {
  std::function<Instant()> now = wall_clock;
  std::function<double(Instant)> local_offset = system_local_offset;
  std::function<double(double lo, double hi)> random_between = draw_between;
  std::function<bool()> is_busy;                      // a show is on [false]
  std::function<std::optional<std::string>()> quiet;  // why to keep quiet [nothing]
  std::function<void(const std::string& label, Instant moment)> play;  // [nothing]
  std::function<void(const std::string& line)> log;                    // [dropped]
  std::function<void()> switched_on;  // an action turned the switch on
};

struct PomodoroView {
  Run run = Run::ready;
  Phase phase = Phase::Work;
  bool ticking = false;
  double seconds_left = 0;  // until the phase ends, now
};

// The values the schedule takes from the settings.
struct ScheduleSettings {
  std::string mode = "pomodoro";
  bool enabled = true;
  std::uint32_t work_minutes = 25;
  std::uint32_t break_minutes = 5;
  std::uint32_t random_from = 30;
  std::uint32_t random_to = 90;
};

class Schedule {
 public:
  // The switch and the mode as given, 25 + 5 minutes, range 30..90, "ready", nobody away, the
  // default hooks, no line written. The owner then replaces hooks and `late_limit`.
  Schedule(bool enabled, ScheduleMode mode);

  // The app's model at start-up: the mode and switch, then the hooks, the late limit, and the
  // settings' minutes and range (each written only where it differs from the defaults).
  static Schedule from_settings(const ScheduleSettings& settings, ScheduleHooks hooks,
                                double late_limit);

  void announce();
  void set_mode(ScheduleMode new_mode);
  void set_enabled(bool on);
  void set_pomodoro_minutes(std::uint32_t work, std::uint32_t rest);
  void set_random_range(std::uint32_t from, std::uint32_t to);
  void start();
  void pause();
  void resume();
  void reset();
  void away(std::string_view reason);
  void back(std::string_view reason);
  void clock_changed();
  void after_show(std::string_view label);
  // `early`: model seconds by which a moment counts as due before it comes.
  void tick(double early = 0);

  bool is_away(std::string_view reason) const;
  std::vector<std::string> away_list() const;
  // Nothing while stopped; else the active mode's next moment.
  std::optional<Instant> next_moment() const;
  PomodoroView pomodoro_view() const;
  // The switch is off or somebody is away.
  bool stopped() const { return !enabled || !away_reasons.empty(); }

  // Hooks as the model calls them (with their defaults where a hook is empty).
  Instant now() const;
  double offset_at(Instant t) const;

  // Read freely; change only through the operations above (the owner sets hooks, late_limit).
  ScheduleMode mode;
  bool enabled;
  std::uint32_t work_minutes = 25;
  std::uint32_t break_minutes = 5;
  std::uint32_t random_from = 30;
  std::uint32_t random_to = 90;
  Run run = Run::ready;
  Phase phase = Phase::Work;
  std::optional<Instant> until;  // set while the countdown ticks: the end of the phase
  double left = 0;               // the rest of the phase while the countdown stands
  std::optional<Instant> hourly_next;
  std::optional<Instant> random_next;
  std::set<std::string, std::less<>> away_reasons;
  double late_limit = 60;  // seconds; a moment found later than this is not played
  ScheduleHooks hooks;

 private:
  void write(const std::string& line) const;
  void announce_mode();
  void draw_random(Instant from, std::string_view reason);
  void fire(const std::string& label, Instant moment, Instant at);
  void sync_countdown();
  void stop_or_go(bool was_stopped);
  void switch_on_for(std::string_view action);
  std::string time_of(Instant t) const;
  std::string hour_of(Instant t) const;
  Instant oclock_after(Instant t) const;
};

}  // namespace skydrift::schedule
