// A whole day of each mode on a simulated clock: the model is driven as the timer thread
// drives it (woken at each next moment, a little late), with locks, a sleep, an unannounced
// sleep (the clock jumps), Play now shows and, for hourly, a change of the zone's offset.
// Every moment the schedule plans ends exactly once, fired, skipped or dropped, or is
// replaced with a line that says why; none is lost without a word, none comes twice.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "skydrift/schedule/schedule.hpp"

namespace skydrift::schedule {
namespace {

constexpr Instant kMidnightUtc = 1794268800;  // 2026-11-10 00:00:00 UTC
constexpr double kHour = 3600;
constexpr double kWake = 0.02;  // how late the timer thread wakes
constexpr Instant kZoneChange = kMidnightUtc + 3 * kHour;

// The zone moves from UTC+1 to UTC+1:30, so the o'clocks move by half an hour.
double offset_at(Instant t) {
  return t < kZoneChange ? kHour : 1.5 * kHour;
}
// Local wall time of the day (hours and minutes) as an instant, on the day's first offset.
Instant local(int hours, int minutes, double seconds = 0) {
  return kMidnightUtc - kHour + hours * kHour + minutes * 60 + seconds;
}

struct Counts {
  int planned = 0;   // distinct moments the schedule planned
  int fired = 0;     // played
  int skipped = 0;   // a show was on
  int dropped = 0;   // found too late
  int went_by = 0;   // passed while away, said on the way back
  int replaced = 0;  // planned anew before its time, with the reason in the log
};

struct Event {
  Instant at;
  std::function<void()> run;
};

class Day {
 public:
  explicit Day(ScheduleMode mode) : schedule_(true, mode) {
    ScheduleHooks hooks;
    hooks.now = [this] { return clock_; };
    hooks.local_offset = offset_at;
    hooks.random_between = [this](double lo, double hi) {
      draw_ = (draw_ * 6364136223846793005ull + 1442695040888963407ull);
      return lo + (hi - lo) * static_cast<double>(draw_ >> 11) / 9007199254740992.0;
    };
    hooks.is_busy = [this] { return clock_ < busy_until_; };
    hooks.play = [this](const std::string& label, Instant moment) {
      plays_.emplace_back(label, moment);
      busy_until_ = clock_ + 14;
    };
    hooks.log = [this](const std::string& line) { lines_.push_back(line); };
    schedule_.hooks = std::move(hooks);
    schedule_.late_limit = 60;
    clock_ = local(0, 0, 30);
  }

  Schedule& schedule() { return schedule_; }
  const std::vector<std::pair<std::string, Instant>>& plays() const { return plays_; }
  const std::vector<std::string>& lines() const { return lines_; }
  const std::map<std::string, int>& outcomes() const { return outcomes_; }
  Instant clock() const { return clock_; }

  void at(Instant t, std::function<void()> run) { events_.push_back({t, std::move(run)}); }
  void jump(Instant from, Instant to) {
    at(from, [this, to] { clock_ = to; });
  }
  void play_now(Instant t) {
    at(t, [this] {
      if (clock_ < busy_until_) return;
      busy_until_ = clock_ + 14;
      schedule_.after_show("Play now");
    });
  }

  Counts run(Instant end) {
    std::stable_sort(events_.begin(), events_.end(),
                     [](const Event& a, const Event& b) { return a.at < b.at; });
    schedule_.announce();
    Counts counts;
    std::optional<Instant> known = schedule_.next_moment();  // the moment in force
    if (known) ++counts.planned;
    std::size_t next_event = 0;
    while (true) {
      const std::optional<Instant> planned = schedule_.next_moment();
      const Instant event_at = next_event < events_.size() ? events_[next_event].at : end;
      const std::size_t before = lines_.size();
      const std::size_t plays_before = plays_.size();
      if (planned && *planned + kWake <= event_at) {
        clock_ = std::max(clock_, *planned + kWake);
        schedule_.tick();
        judge_tick(*planned, before, plays_before, counts);
      } else if (next_event < events_.size()) {
        clock_ = std::max(clock_, event_at);
        events_[next_event++].run();
        // Operations tick first, so a moment due within the wake-up delay ends there.
        const bool ended =
            std::any_of(lines_.begin() + static_cast<std::ptrdiff_t>(before), lines_.end(),
                        [](const std::string& l) { return l.starts_with("show: "); });
        if (ended) {
          EXPECT_TRUE(planned.has_value());
          judge_tick(planned.value_or(0), before, plays_before, counts);
        } else {
          EXPECT_EQ(plays_.size(), plays_before) << "a show outside a tick";
        }
      } else {
        break;
      }
      // A moment changed outside its tick must come with its reason.
      const std::optional<Instant> now_planned = schedule_.next_moment();
      if (now_planned && now_planned != known) {
        if (known && !fired_known_) {
          EXPECT_TRUE(explained(before)) << "moment at " << fmt::format("{:.3f}", *known)
                                         << " replaced without a word; log since: "
                                         << fmt::format("{}", fmt::join(since(before), " | "));
          if (went_by(before)) {
            ++counts.went_by;
          } else {
            ++counts.replaced;
          }
        }
        ++counts.planned;
        known = now_planned;
        fired_known_ = false;
      }
    }
    return counts;
  }

 private:
  void judge_tick(Instant planned, std::size_t before, std::size_t plays_before, Counts& counts) {
    int outcomes = 0;
    std::string label;
    for (const auto& line : since(before)) {
      if (!line.starts_with("show: ")) continue;
      ++outcomes;
      if (line.find(": not played, found") != std::string::npos) {
        ++counts.dropped;
        label = line.substr(6, line.find(": not played") - 6);
      } else if (line.find(": skipped, ") != std::string::npos) {
        ++counts.skipped;
        label = line.substr(6, line.find(": skipped") - 6);
      } else {
        ++counts.fired;
        label = line.substr(6, line.find(" (") - 6);
      }
    }
    EXPECT_EQ(outcomes, 1) << "the moment at " << fmt::format("{:.3f}", planned) << " ended in "
                           << outcomes << " outcomes";
    const bool played = plays_.size() > plays_before;
    EXPECT_EQ(plays_.size() - plays_before, played ? 1u : 0u);
    if (played) {
      EXPECT_EQ(plays_.back().second, planned) << "played for another moment";
    }
    // One outcome per moment: the same label and moment never twice.
    const auto key = fmt::format("{}@{:.3f}", label, planned);
    EXPECT_EQ(outcomes_[key]++, 0) << key << " came twice";
    fired_known_ = true;
  }
  std::vector<std::string> since(std::size_t before) const {
    return {lines_.begin() + static_cast<std::ptrdiff_t>(before), lines_.end()};
  }
  bool went_by(std::size_t before) const {
    for (const auto& line : since(before)) {
      if (line.find("went by meanwhile, not played") != std::string::npos) return true;
    }
    return false;
  }
  bool explained(std::size_t before) const {
    for (const auto& line : since(before)) {
      for (const char* reason : {"went by meanwhile, not played", "random: next in ",
                                 "hourly: the clock changed, next show at ", " runs, "}) {
        if (line.find(reason) != std::string::npos) return true;
      }
    }
    return false;
  }

  Schedule schedule_;
  Instant clock_ = 0;
  Instant busy_until_ = 0;
  std::uint64_t draw_ = 7;
  bool fired_known_ = false;
  std::vector<Event> events_;
  std::vector<std::string> lines_;
  std::vector<std::pair<std::string, Instant>> plays_;
  std::map<std::string, int> outcomes_;
};

// What every mode lives through: a lock, a screensaver, an unannounced sleep (the clock jumps
// 46 minutes), an announced sleep, and Play now now and then.
void ordinary_day(Day& day) {
  auto& s = day.schedule();
  day.at(local(9, 10), [&] { s.away("lock"); });
  day.at(local(9, 50), [&] { s.back("lock"); });
  day.at(local(13, 5), [&] { s.away("screensaver"); });
  day.at(local(13, 20), [&] { s.back("screensaver"); });
  day.jump(local(15, 58), local(16, 44));
  day.at(local(21, 40), [&] { s.away("sleep"); });
  day.jump(local(21, 41), local(23, 30));
  day.at(local(23, 30, 1), [&] { s.back("sleep"); });
  for (int hour : {7, 10, 14, 18, 20}) day.play_now(local(hour, 17));
}

void print(const char* mode, const Counts& c) {
  std::printf("%s: %d planned, %d fired, %d skipped, %d dropped, %d went by, %d replaced\n", mode,
              c.planned, c.fired, c.skipped, c.dropped, c.went_by, c.replaced);
}

TEST(ScheduleDay, PomodoroPhasesAllDayEachEndOnce) {
  Day day(ScheduleMode::pomodoro);
  auto& s = day.schedule();
  s.set_pomodoro_minutes(25, 5);
  ordinary_day(day);
  day.at(local(8, 0), [&] { s.start(); });
  // A Play now five seconds before the second work phase ends: that end is skipped.
  day.play_now(local(8, 54, 55));
  const Counts c = day.run(local(24, 0));
  print("pomodoro", c);
  EXPECT_GE(c.fired, 25);  // about 16 hours of 30-minute rounds, two ends a round
  EXPECT_GE(c.skipped, 1);
  EXPECT_GE(c.dropped, 1);  // the phase end the jump went past
  EXPECT_EQ(c.planned,
            c.fired + c.skipped + c.dropped + c.went_by + c.replaced + (s.next_moment() ? 1 : 0));
  // Shows of pomodoro are the ends of its phases, in order.
  for (std::size_t i = 1; i < day.plays().size(); ++i) {
    EXPECT_LT(day.plays()[i - 1].second, day.plays()[i].second);
  }
}

TEST(ScheduleDay, HourlyAcrossAZoneChangeFiresEveryLocalOclockOnce) {
  Day day(ScheduleMode::hourly);
  auto& s = day.schedule();
  ordinary_day(day);
  day.at(kZoneChange, [&] { s.clock_changed(); });
  day.play_now(local(12, 29, 55));  // the o'clock half a minute later is skipped
  const Counts c = day.run(local(24, 0));
  print("hourly", c);
  // Every local o'clock of the day, on the offset in force at it.
  std::set<Instant> oclocks;
  for (int half = 0;; ++half) {
    const Instant t = local(0, 30) + half * (kHour / 2);
    if (t >= local(24, 0)) break;
    if (std::fmod(t + offset_at(t), kHour) == 0) oclocks.insert(t);
  }
  std::set<Instant> ended;
  for (const auto& [key, times] : day.outcomes()) {
    ended.insert(std::stod(key.substr(key.find('@') + 1)));
    EXPECT_EQ(times, 1) << key;
  }
  // Passed without a show only while away, asleep or in the jump.
  const auto away = [](Instant t) {
    return (t > local(9, 10) && t <= local(9, 50)) || (t > local(13, 5) && t <= local(13, 20)) ||
           (t > local(15, 58) && t <= local(16, 44)) || (t > local(21, 40) && t <= local(23, 31));
  };
  for (Instant t : oclocks) {
    const bool ends =
        std::any_of(ended.begin(), ended.end(), [t](Instant e) { return std::abs(e - t) < 1e-3; });
    EXPECT_TRUE(ends || away(t)) << "the o'clock at " << time_text(t, offset_at(t))
                                 << " was missed";
  }
  for (Instant e : ended) {
    EXPECT_TRUE(oclocks.contains(e)) << "a moment that is no o'clock: " << e;
  }
  EXPECT_EQ(c.skipped, 1);
  EXPECT_EQ(c.dropped, 1);  // the one the jump went past, found 14 minutes late
  EXPECT_EQ(c.went_by, 2);  // during the lock and the sleep, said on the way back
  EXPECT_GE(c.fired, 18);
}

TEST(ScheduleDay, RandomAllDayEachDrawEndsOnce) {
  Day day(ScheduleMode::random);
  auto& s = day.schedule();
  s.set_random_range(20, 50);
  ordinary_day(day);
  const Counts c = day.run(local(24, 0));
  print("random", c);
  EXPECT_GE(c.fired, 15);
  EXPECT_EQ(c.planned,
            c.fired + c.skipped + c.dropped + c.went_by + c.replaced + (s.next_moment() ? 1 : 0));
  // Each wait lies in the range, counted from the show (or the draw) before it.
  for (std::size_t i = 1; i < day.plays().size(); ++i) {
    const double gap = day.plays()[i].second - day.plays()[i - 1].second;
    EXPECT_GE(gap, 20 * 60 - 1);
  }
}

}  // namespace
}  // namespace skydrift::schedule
