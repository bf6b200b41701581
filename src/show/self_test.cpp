// The self-test's worker: it waits for the web engine to unload, measures the idle app, plays
// one show the way the schedule plays one (the window made 3 s ahead of a moment 4 s away,
// then told to go ahead of the moment by the schedule's go-to-first-frame lead), and writes the
// report the show's end built.
#include <fmt/format.h>

#include <algorithm>
#include <skydrift/schedule/driver.hpp>
#include <utility>

#include "modes/report_file.hpp"
#include "show/shows.hpp"
#include "show/web_window_clock.hpp"
#include "sys/samples.hpp"

namespace skydrift {

namespace {

using Json = nlohmann::json;

// These limits and intervals are in seconds.
constexpr double kPauseBeforeMeasuring = 1.5;
// The report text in idle_lines spells this limit out as 30 s, so the two must change together.
constexpr double kEngineExitLimit = 30;
constexpr double kEngineExitPoll = 0.25;
constexpr double kIdleSeconds = 10;
constexpr double kMomentAhead = 4;
constexpr double kMadeAhead = 3;
constexpr double kReadyLimit = 15;
constexpr double kReadyPoll = 0.02;
constexpr double kEndLimit = 33.741;
constexpr double kEndPoll = 0.1;

double seconds_between(ShowInstant from, ShowInstant to) {
  return std::chrono::duration<double>(to - from).count();
}

}  // namespace

// A window made ahead that has not been told to go gives way to the self-test; with another show
// current, the request is dropped. The first look at the flag keeps a repeated request from ending
// such a waiting window, and the exchange further down lets just one of several simultaneous
// callers start the worker. The error callback clears the flag as well, or later requests would be
// refused.
void Shows::start_self_test() {
  if (selftest_running_.load()) return;
  std::optional<std::uint64_t> waiting;
  {
    std::lock_guard lock(mutex_);
    if (current_ && current_->made_ahead && !current_->go_at && !current_->selftest)
      waiting = current_->id;
  }
  if (waiting) end_show(*waiting, Json::object(), {});
  {
    std::lock_guard lock(mutex_);
    if (current_) return;
  }
  if (selftest_running_.exchange(true)) return;
  spawn([this] { self_test(); },
        [this](const std::string& error) {
          log(fmt::format("self-test: {}", error));
          selftest_running_.store(false);
        });
}

// Tests the condition before each sleep, so a condition that is already false costs no wait, and
// neither does a limit of zero or less. The last sleep can run past the limit by up to one poll.
// It does not tell why it stopped, so callers look at the state again.
void Shows::wait_while(const std::function<bool()>& holds, double limit_s, double poll_s) {
  const double from = hooks_.monotonic();
  while (holds() && hooks_.monotonic() - from < limit_s) {
    hooks_.sleep(std::chrono::duration<double>(poll_s));
  }
}

std::vector<std::string> Shows::idle_lines() {
  hooks_.sleep(std::chrono::duration<double>(kPauseBeforeMeasuring));
  // Two clocks are read: ShowClock to compare with the instant the last web window went, and the
  // hooks' monotonic clock, which wait_while also uses, for the time waited.
  const ShowInstant t0 = ShowClock::now();
  const double t0_mono = hooks_.monotonic();
  const std::size_t first = facts_.app_process_set().size();
  // The app itself is one of the counted processes, so fewer than two means the web engine's have
  // gone.
  wait_while([this] { return facts_.app_process_set().size() >= 2; }, kEngineExitLimit,
             kEngineExitPoll);
  const std::size_t second = facts_.app_process_set().size();
  const double waited = hooks_.monotonic() - t0_mono;
  std::string gone = "- (no window since the launch)";
  if (const auto at = last_web_window_gone())
    gone = fmt::format("{:.1f} s", seconds_between(*at, t0));
  const std::string_view engine = words().web_engine;
  std::vector<std::string> lines;
  lines.push_back(fmt::format(
      "processes of the app: {} when the self-test began, {} after waiting {:.1f} s ({}); the "
      "last {} window had gone {} before the self-test began",
      first, second, waited,
      second < 2 ? fmt::format("{} exited: only the app is left", engine)
                 : fmt::format("{} still running after 30 s", engine),
      engine, gone));

  // CPU use comes from the difference between two samples, so nothing else should run between
  // them; memory is read once, after the idle stretch.
  const CpuSample before = facts_.cpu_sample();
  hooks_.sleep(std::chrono::duration<double>(kIdleSeconds));
  const CpuSample after = facts_.cpu_sample();
  const MemorySample memory = facts_.memory_sample();
  lines.push_back(fmt::format(
      "{}: memory {:.1f} MB private, {:.1f} MB working set ({} processes); CPU over {} s "
      "{:.2f}% of one core",
      fmt::format("idle, the panel closed, no window, {} unloaded", engine),
      megabytes(memory.private_bytes), megabytes(memory.working_set_bytes),
      std::max(memory.processes, after.processes), kIdleSeconds,
      cpu_percent_of_one_core(before, after)));
  return lines;
}

// Clears the report slot first, so a report from an earlier run cannot be taken for this one. If
// begin gives no id or no report arrives in time, the fallback text is still written. The running
// flag falls last, which keeps a second self-test from starting while the file is being written.
void Shows::self_test() {
  {
    std::lock_guard lock(report_mutex_);
    report_.reset();
    report_id_ = 0;
  }
  std::vector<std::string> pre_show = idle_lines();
  if (auto id = begin(true, true, std::nullopt)) play_self_test_show(*id, std::move(pre_show));

  std::string text = "Skydrift self-test: no report\n";
  {
    std::lock_guard lock(report_mutex_);
    if (report_) text = std::move(*report_);
    report_.reset();
  }
  write_and_open(
      facts_.desktop_folder(), facts_.temp_folder(), kReportFile, text,
      [this](const std::string& path) { (void)facts_.open_with_shell(path); },
      [this](const std::string& line) { log("self-test: " + line); });
  selftest_running_.store(false);
}

// Runs on the worker and sleeps between steps, so each locked step checks that the show is still
// the current one. With the moment 4 s away and the window made 3 s ahead, the first sleep is
// about 1 s. Making the window, waiting for the page and taking the desktop picture then use up
// the time left before the go.
void Shows::play_self_test_show(std::uint64_t id, std::vector<std::string> pre_show_lines) {
  const auto current = [this, id] {
    std::lock_guard lock(mutex_);
    return current_ && current_->id == id;
  };
  const double moment = hooks_.wall_clock() + kMomentAhead;
  {
    std::lock_guard lock(mutex_);
    if (current_ && current_->id == id) current_->moment = moment;
  }
  if (const double early = moment - kMadeAhead - hooks_.wall_clock(); early > 0)
    hooks_.sleep(std::chrono::duration<double>(early));
  const std::size_t processes = facts_.app_process_set().size();
  {
    std::lock_guard lock(mutex_);
    if (current_ && current_->id == id) {
      current_->started = ShowClock::now();
      current_->app_processes_at_start = processes;
    }
  }

  if (auto made = make_window(id); made) {
    // The wait counts from the start of making, as page_ready_ms does.
    const double making_s = [this, id] {
      std::lock_guard lock(mutex_);
      if (!current_ || current_->id != id) return 0.0;
      return seconds_between(current_->started, ShowClock::now());
    }();
    // Making the window is taken off the limit: if it took 2 s, the page has 13 s left. The wait
    // also ends when the show is no longer current.
    wait_while(
        [this, id] {
          std::lock_guard lock(mutex_);
          return current_ && current_->id == id && !current_->page_ready;
        },
        kReadyLimit - making_s, kReadyPoll);
  } else {
    std::lock_guard lock(mutex_);
    if (current_ && current_->id == id)
      current_->events.push_back("cannot make the window: " + made.error());
  }

  std::optional<Rect> place;
  {
    std::lock_guard lock(mutex_);
    if (current_ && current_->id == id) place = current_->place;
  }
  // The desktop as it is before the window shows, for the transparency check in the pause.
  std::optional<std::expected<Screenshot, std::string>> before;
  if (place) before = facts_.screenshot(*place);
  {
    std::lock_guard lock(mutex_);
    if (current_ && current_->id == id) {
      // One of the two is set, the picture or its error; pause_capture later takes whichever is
      // there.
      if (before && *before) current_->desktop_before = std::move(**before);
      if (before && !*before) current_->desktop_before_error = before->error();
      current_->pre_show_lines = std::move(pre_show_lines);
    }
  }

  // Told to go as the schedule's driver tells its shows: ahead by the lead it would use now.
  const auto [learnt, shows_measured] = go_lead_and_shows();
  const double lead = schedule::lead_used(learnt);
  const double ahead = moment - hooks_.wall_clock();
  // With 2.2 s left and a lead of 0.7 s this sleeps 1.5 s. When the page was slow and less than
  // the lead is left, the show goes at once.
  if (const double wait = ahead - lead; wait > 0) hooks_.sleep(std::chrono::duration<double>(wait));
  {
    std::lock_guard lock(mutex_);
    if (current_ && current_->id == id) {
      const auto now = ShowClock::now();
      // Replaces the start noted before the window was made, so started and go_at are now the same
      // instant.
      current_->started = now;
      current_->go_at = now;
      current_->go_lead = lead;
      current_->go_lead_shows = shows_measured;
      current_->events.push_back(
          fmt::format("the window was ready {:.2f} s before the moment", ahead));
    }
  }
  if (auto gone = go(id); !gone) cannot_start(id, gone.error());
  // The page's end or the time-out ends the show and builds the report. The record leaves
  // before the report is built, so the end is over once this show's report is in its slot.
  const auto reported = [this, id] {
    std::lock_guard lock(report_mutex_);
    return report_id_ == id;
  };
  // Both tests are needed: between the record leaving and the report arriving there is no current
  // show, and stopping there would lose the report. The limit ends the wait if the report never
  // comes.
  wait_while([&] { return current() || !reported(); }, kEndLimit, kEndPoll);
}

// Gathers the finished show, the page's lines and errors, and fresh readings of the system into
// one input for the formatter. Without a window the rectangle and extended style stay unset.
std::string Shows::self_test_text(const Show& show, const Json& lines,
                                  const std::vector<std::string>& errors) {
  SelfTestReportInput input;
  input.words = &words();
  input.web_engine_version = shell_.web_engine_version();
  input.windows_version = facts_.windows_version_text();
  input.show = show;
  input.lines = lines;
  input.errors = errors;
  if (show.hwnd != 0) {
    input.window_rect_at_end = facts_.window_rect(show.hwnd);
    input.ex_style = facts_.ex_style(show.hwnd);
  }
  input.cpu_at_end = facts_.cpu_sample();
  // At least 1, even if the count comes back as 0.
  input.processors = std::max(1u, facts_.processor_count());
  hooks_.report_facts(input);
  return self_test_report(input);
}

}  // namespace skydrift
