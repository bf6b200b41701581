// The app log's clock, time-zone conversion, outcome counters and ring of lines.
#include "modes/app_log.hpp"

#include <fmt/format.h>

#include <ctime>
#include <iterator>

#include "skydrift/schedule/system.hpp"

namespace skydrift {

WallTime system_wall_time() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return {static_cast<std::int64_t>(now.tv_sec), static_cast<std::int32_t>(now.tv_nsec)};
}

std::optional<std::int64_t> local_offset_seconds(std::int64_t unix_seconds) {
  const std::time_t when = static_cast<std::time_t>(unix_seconds);
  // The local fields read back as UTC: the offset, as tm_gmtoff gives it where there is one.
  const auto local = schedule::local_fields(when);
  if (!local) return std::nullopt;
  const auto as_utc = schedule::utc_moment(*local);
  if (!as_utc) return std::nullopt;
  // At 12:00 UTC in a zone two hours ahead the local fields say 14:00; read as UTC they lie 7200
  // seconds later, which is the offset.
  return static_cast<std::int64_t>(*as_utc) - unix_seconds;
}

namespace {

void put_time_of_day(std::string& out, WallTime time, std::int64_t offset_seconds) {
  std::int64_t of_day = (time.seconds + offset_seconds) % 86400;
  // % keeps the sign of the dividend: second 0 with an offset of -3600 gives -3600, and adding a
  // day makes it 82800, shown as 23:00:00.
  if (of_day < 0) of_day += 86400;
  fmt::format_to(std::back_inserter(out), "{:02}:{:02}:{:02}.{:03}", of_day / 3600,
                 of_day / 60 % 60, of_day % 60, time.nanoseconds / 1'000'000);
}

}  // namespace

std::string time_of_day_text(WallTime time, std::int64_t offset_seconds) {
  std::string text;
  put_time_of_day(text, time, offset_seconds);
  return text;
}

ShowOutcome classify_show_line(std::string_view message) {
  constexpr std::string_view kShow = "show: ";
  if (!message.starts_with(kShow)) return ShowOutcome::none;
  const std::string_view rest = message.substr(kShow.size());
  // The order matters: "skipped, a show is on" also contains "skipped,", so the narrower text has
  // to be tested first. A "show: " line with none of these texts counts as played.
  if (rest.find("not played") != std::string_view::npos) return ShowOutcome::not_played;
  if (rest.find("skipped, a show is on") != std::string_view::npos) {
    return ShowOutcome::skipped_for_show;
  }
  if (rest.find("skipped,") != std::string_view::npos) return ShowOutcome::skipped_for_quiet;
  return ShowOutcome::played;
}

void AppLog::append(const std::string& message) {
  // Counted before the lock is taken: the counters are atomic, and relaxed order is enough as each
  // stands alone. A reader can see a count before its line is stored.
  switch (classify_show_line(message)) {
    case ShowOutcome::none:
      break;
    case ShowOutcome::played:
      counts_.played.fetch_add(1, std::memory_order_relaxed);
      break;
    case ShowOutcome::skipped_for_show:
      counts_.skipped_for_show.fetch_add(1, std::memory_order_relaxed);
      break;
    case ShowOutcome::skipped_for_quiet:
      counts_.skipped_for_quiet.fetch_add(1, std::memory_order_relaxed);
      break;
    case ShowOutcome::not_played:
      counts_.not_played.fetch_add(1, std::memory_order_relaxed);
      break;
  }

  std::lock_guard lock(mutex_);
  // The time is read inside the lock so that times never go backwards between lines.
  const WallTime now = source_.now();
  // When the offset can't be found the line is stamped in UTC.
  const std::int64_t offset = source_.offset(now.seconds).value_or(0);
  std::size_t slot = 0;
  // With 2 lines stored from slot 0 the next goes to slot 2. Once 500 are stored and first_ is 3,
  // slot 3 is overwritten and first_ becomes 4.
  if (count_ < kMaxLines) {
    slot = (first_ + count_) % kMaxLines;
    ++count_;
  } else {
    slot = first_;  // the oldest line goes; its buffer is reused
    first_ = (first_ + 1) % kMaxLines;
  }
  std::string& line = lines_[slot];
  line.clear();
  // 13 is the twelve characters of hh:mm:ss.mmm and the space.
  line.reserve(13 + message.size());
  put_time_of_day(line, now, offset);
  line += ' ';
  line += message;
  // The view points into the ring's own string, which a later append may overwrite, so a tap has
  // to copy what it wants to keep.
  if (Tap tap = tap_.load(std::memory_order_acquire)) tap(line);
}

std::vector<std::string> AppLog::all_lines() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> copy;
  copy.reserve(count_);
  for (std::size_t i = 0; i < count_; ++i) copy.push_back(lines_[(first_ + i) % kMaxLines]);
  return copy;
}

AppLog& app_log() {
  static AppLog log;
  return log;
}

}  // namespace skydrift
