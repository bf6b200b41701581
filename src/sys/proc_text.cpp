/*
 * Cuts /proc texts into whitespace-separated views with words(), converts single views with
 * number(), and lets each parser pick its fields by position or by label. The views point into the
 * caller's text, which must stay alive during the call; the results hold copies. A needed field
 * that is missing or unreadable gives none, so a caller never takes a made-up zero for a
 * measurement.
 */
#include "sys/proc_text.hpp"

#include <charconv>
#include <vector>

namespace skydrift {

namespace {

// The whole view must be the number: "12x", " 12" and a value too large for T give none.
template <typename T>
std::optional<T> number(std::string_view text) {
  T value{};
  const auto* end = text.data() + text.size();
  // from_chars is given the end, so the view needs no NUL.
  // NOLINTNEXTLINE(bugprone-suspicious-stringview-data-usage)
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < text.size()) {
    // Runs of separators count as one, so no word is empty; npos here means only trailing
    // whitespace is left.
    const auto start = text.find_first_not_of(" \t\n", at);
    if (start == std::string_view::npos) break;
    auto end = text.find_first_of(" \t\n", start);
    if (end == std::string_view::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    at = end;
  }
  return out;
}

}  // namespace

std::optional<ProcPidStat> parse_proc_pid_stat(std::string_view text) {
  // "pid (comm) state ppid ...": comm may hold spaces and parentheses, so it ends at the last ')'.
  const auto open = text.find(" (");
  const auto close = text.rfind(')');
  // A ')' before the " (" would make the length of comm wrap around below.
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
    return std::nullopt;
  }
  const auto pid = number<std::uint32_t>(text.substr(0, open));
  // After comm: state(3) ppid(4) pgrp session tty_nr tpgid flags minflt cminflt majflt cmajflt
  // utime(14) stime(15).
  const auto rest = words(text.substr(close + 1));
  // rest starts at field 3, so field n is rest[n - 3]: utime (14) is rest[11] and stime (15) is
  // rest[12], which needs 13 words.
  if (!pid || rest.size() < 13) return std::nullopt;
  const auto parent = number<std::uint32_t>(rest[1]);
  const auto utime = number<std::uint64_t>(rest[11]);
  const auto stime = number<std::uint64_t>(rest[12]);
  if (!parent || !utime || !stime) return std::nullopt;
  // Skips " (" and leaves out the ')': in "7 (sh) S", open is 1 and close is 5, so comm has 5 - 1
  // - 2 = 2 characters.
  return ProcPidStat{*pid, *parent, std::string(text.substr(open + 2, close - open - 2)), *utime,
                     *stime};
}

std::optional<ProcSystemTimes> parse_proc_stat_cpu(std::string_view text) {
  const auto end = text.find('\n');
  const auto fields = words(text.substr(0, end));
  // cpu user nice system idle iowait irq softirq steal [guest guest_nice]
  if (fields.size() < 5 || fields[0] != "cpu") return std::nullopt;
  // Columns that a shorter line lacks stay 0.
  std::uint64_t values[8] = {};
  for (std::size_t i = 1; i < fields.size() && i <= 8; ++i) {
    const auto value = number<std::uint64_t>(fields[i]);
    if (!value) return std::nullopt;
    values[i - 1] = *value;
  }
  ProcSystemTimes times;
  // "cpu 10 0 5 80 5" gives idle 80 + 5 = 85 and total 100.
  times.idle_ticks = values[3] + values[4];
  for (auto value : values) times.total_ticks += value;
  return times;
}

std::optional<ProcMemory> parse_smaps_rollup(std::string_view text) {
  std::optional<std::uint64_t> rss, clean, dirty;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const auto line = words(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Lines of another shape, such as the address range at the top, are skipped rather than
    // failing the parse.
    if (line.size() != 3 || line[2] != "kB") continue;
    const auto kb = number<std::uint64_t>(line[1]);
    if (!kb) continue;
    if (line[0] == "Rss:") rss = *kb * 1024;
    if (line[0] == "Private_Clean:") clean = *kb * 1024;
    if (line[0] == "Private_Dirty:") dirty = *kb * 1024;
  }
  // A missing line differs from a line of 0 kB, hence the optionals.
  if (!rss || !clean || !dirty) return std::nullopt;
  return ProcMemory{*clean + *dirty, *rss};
}

}  // namespace skydrift
