/*
 * Runs the app and a test scenario in one process: the calling thread turns the main loop while a
 * worker runs the scenario. Page calls pass through `take`, which records them and wakes the
 * waiters before handing them on to the app. Questions about the video travel as script to the
 * page, and the answer returns as one more page call, so the same mark and wait serve both. The
 * threads share the calls, ended shows, clock shift and probe state under `mutex_`, which is not
 * recursive: code that holds it must not call another method that locks it.
 */
#include "app_harness.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <skydrift/schedule/schedule.hpp>
#include <thread>

#include "main/page_command_part.hpp"
#include "main/standins.hpp"
#include "main/startup.hpp"
#include "main/wiring.hpp"
#include "modes/app_log.hpp"
#include "platform/linux/facts/linux_system_facts.hpp"
#include "platform/linux/shell/main_loop.hpp"
#include "support/fake_shell.hpp"

namespace skydrift::show_e2e {

namespace {

// The command under which the injected script sends its answers; `take` replies to it itself, so
// the app's command table does not see it.
constexpr std::string_view kProbe = "e2e_probe";

}  // namespace

int AppHarness::run(const std::function<int(AppHarness&)>& scenario) {
  auto made_loop = linux_shell::MainLoop::create();
  if (!made_loop) {
    fmt::print(stderr, "{}\n", made_loop.error());
    return 2;
  }
  // Everything below lives until the process ends, as the app's own objects do: a worker of
  // `Shows` may still be ending a show (and calling its hooks) when the scenario returns.
  linux_shell::MainLoop& main_loop = *made_loop->release();
  auto& single_instance = *new StandinSingleInstance;
  auto& login_item = *new StandinLoginItem;
  // The pages' console on stdout when asked for (SKYDRIFT_E2E_CONSOLE=1), to see what a
  // page did when a test fails.
  linux_shell::LinuxShellOptions options;
  const char* console = std::getenv("SKYDRIFT_E2E_CONSOLE");
  options.page_console = console != nullptr && std::string_view(console) == "1";
  auto& shell = *new linux_shell::LinuxShell(main_loop, options);
  auto& tray = *new testing::IconlessTray;
  SystemFacts& facts = *make_linux_system_facts().release();
  auto& events = *new testing::UnwatchedEvents;

  AppParts parts = standin_parts();
  parts.page_command = page_command_part();
  App& app =
      *new App(Ports{single_instance, login_item, shell, tray, facts, events}, std::move(parts));

  AppHarness& harness = *new AppHarness;
  harness.app_ = &app;
  harness.shell_ = &shell;
  harness.facts_ = &facts;

  // As start-up's phase A, with the clock the scenario may shift and a record of every end.
  ShowsHooks hooks = shows_hooks(app);
  // Replaces the app's clock before the hooks are moved into `Shows`. The captured reference stays
  // valid because the harness is never deleted.
  hooks.wall_clock = [&harness] { return harness.now(); };
  hooks.ended = [&harness](const Show& show) {
    std::lock_guard lock(harness.mutex_);
    harness.ended_.push_back(show);
  };
  auto shows = std::make_shared<Shows>(shell, facts, std::move(hooks));
  if (auto managed = app.state().manage(shows); !managed) {
    fmt::print(stderr, "{}\n", managed.error());
    return 2;
  }
  harness.shows_ = shows.get();
  watch_page_processes(app);
  // Installed before the loop runs, so calls from pages opened during setup are recorded too.
  shell.on_page_call([&harness](PageCall call) { harness.take(std::move(call)); });

  std::optional<std::filesystem::path> folder;
  if (auto found = facts.settings_folder()) folder = std::filesystem::path(*found);

  // Stays 2 unless the scenario returns a value. The worker writes it and this thread reads it
  // after the join, so it needs no lock.
  int result = 2;
  std::thread worker;
  // Setup runs inside the loop's start callback. When it fails, the worker is never started, which
  // is why the join below first asks `joinable`.
  const int code = main_loop.run([&]() -> std::expected<void, std::string> {
    auto set_up = setup_app(app, folder);
    if (!set_up) return set_up;
    worker = std::thread([&] {
      result = scenario(harness);
      // The app's own driver: its thread ends with the scenario.
      if (const auto* slot = driver().get(); slot && *slot) {
        (*slot)->stop();
        (*slot)->wait_ended(5s);
      }
      // Asked for only after the driver has been stopped and given up to 5 s to end, so the loop
      // still turns while the driver's thread finishes.
      main_loop.request_exit(0);
    });
    return {};
  });
  if (worker.joinable()) worker.join();
  // A failure of the loop outranks the scenario's own result.
  if (code != 0) {
    fmt::print(stderr, "the app's loop ended with {}\n", code);
    return code;
  }
  return result;
}

// Takes `mutex_` through `clock_shift`. With a wall clock of 1000 and a shift of 120 it gives
// 1120, so a moment at 1130 is 10 s away.
double AppHarness::now() const {
  return schedule::wall_clock() + clock_shift();
}

void AppHarness::set_clock_shift(double seconds) {
  std::lock_guard lock(mutex_);
  shift_ = seconds;
}

double AppHarness::clock_shift() const {
  std::lock_guard lock(mutex_);
  return shift_;
}

std::shared_ptr<schedule::Driver> AppHarness::make_hourly_driver() {
  schedule::ScheduleSettings settings;
  settings.mode = "hourly";
  settings.enabled = true;
  schedule::ScheduleHooks hooks = schedule_hooks(*app_);
  // Puts the schedule on the same shifted clock as `Shows`; otherwise the two would disagree about
  // when a planned moment comes.
  hooks.now = [this] { return now(); };
  auto model = schedule::Schedule::from_settings(settings, std::move(hooks), 60);
  // Must come before `create`, which is handed the model by move.
  model.announce();
  auto made = schedule::Driver::create(std::move(model), 1, 3, driver_hooks(*app_));
  made->spawn("e2e-timer");
  return made;
}

// The call is recorded before the app handles it, so a waiter can wake while the app's handler has
// yet to run. Seeing a call does not prove that its effects are in place.
void AppHarness::take(PageCall call) {
  // Copies the label and command before `call` is moved away. Parsing with exceptions off turns
  // malformed JSON into a discarded value, which is not an object and so fails the matchers'
  // checks.
  PageEvent event{call.window_label, call.command,
                  nlohmann::json::parse(call.args_json, nullptr, false), SteadyClock::now()};
  {
    std::lock_guard lock(mutex_);
    calls_.push_back(event);
  }
  // Wakes all waiters, since each may be looking for a different call.
  arrived_.notify_all();
  if (call.command == kProbe) {
    if (call.reply) call.reply(std::string("null"));
    return;
  }
  if (app_->parts().page_command) app_->parts().page_command(*app_, std::move(call));
}

// Counts every call since the start, forgotten ones included: 5 forgotten and 3 kept give mark 8,
// the number of the next call to arrive.
std::size_t AppHarness::mark() const {
  std::lock_guard lock(mutex_);
  return forgotten_ + calls_.size();
}

void AppHarness::forget_calls() {
  std::lock_guard lock(mutex_);
  forgotten_ += calls_.size();
  // Swapping with an empty vector gives the memory back, where `clear` would keep the capacity.
  // The size has to be added to `forgotten_` first.
  std::vector<PageEvent>().swap(calls_);
}

// `match` runs with `mutex_` held, so it must not call harness methods that lock. The result is a
// copy and outlives `forget_calls`; it is empty on a time-out.
std::optional<PageEvent> AppHarness::wait_for_call(
    std::size_t mark, const std::function<bool(const PageEvent&)>& match,
    std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  std::optional<PageEvent> found;
  // The predicate is tested before the first sleep, so a call that came between the mark and this
  // wait is found at once.
  arrived_.wait_for(lock, timeout, [&] {
    // Turns the mark into an index: mark 8 with 5 forgotten starts at 3. With 10 forgotten it
    // starts at 0, as the unsigned subtraction would wrap round.
    for (std::size_t i = mark > forgotten_ ? mark - forgotten_ : 0; i < calls_.size(); ++i) {
      if (match(calls_[i])) {
        found = calls_[i];
        return true;
      }
    }
    return false;
  });
  return found;
}

namespace {

// Checks the shape before reading, so odd arguments give false instead of an exception. A negative
// number, a fraction or a string does not match.
bool has_id(const PageEvent& event, std::uint64_t id) {
  return event.args.is_object() && event.args.contains("id") &&
         event.args["id"].is_number_unsigned() && event.args["id"].get<std::uint64_t>() == id;
}

}  // namespace

std::optional<PageEvent> AppHarness::wait_for_show_event(std::size_t mark, std::uint64_t id,
                                                         const std::string& kind,
                                                         std::chrono::milliseconds timeout) {
  return wait_for_call(
      mark,
      [&](const PageEvent& event) {
        // `has_id` has to come before `value`, which throws when the arguments are not an object.
        return event.command == "show_event" && has_id(event, id) &&
               event.args.value("kind", std::string()) == kind;
      },
      timeout);
}

// Waits in slices of at most 1 s and probes the video between them. Each slice searches from the
// same mark, so a report that arrives during a probe is found in the next one.
std::optional<PageEvent> AppHarness::wait_for_show_done(std::size_t mark, std::uint64_t id,
                                                        std::chrono::milliseconds timeout) {
  const auto label = fmt::format("show-{}", id);
  const auto end = SteadyClock::now() + timeout;
  while (true) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - SteadyClock::now());
    auto done = wait_for_call(
        mark,
        [&](const PageEvent& event) { return event.command == "show_done" && has_id(event, id); },
        std::clamp(left, 0ms, std::chrono::milliseconds(1s)));
    // `left` was taken before the wait, so once the time is up one last search with no waiting
    // still runs. A probe can carry the whole wait about a second past `timeout`.
    if (done || left <= 0ms) return done;
    if (shell_->has_window(label)) (void)media_time(label, 1s);
  }
}

std::optional<double> AppHarness::media_time(const std::string& label,
                                             std::chrono::milliseconds timeout) {
  return probe_video(label, false, timeout);
}

std::optional<double> AppHarness::presented_media_time(const std::string& label,
                                                       std::chrono::milliseconds timeout) {
  return probe_video(label, true, timeout);
}

// The frame callback is used only while the video plays: a paused or ended one may present no
// further frame, and the question would then run into its time-out.
std::optional<double> AppHarness::probe_video(const std::string& label, bool presented,
                                              std::chrono::milliseconds timeout) {
  // With `presented`, the media time of the next frame the page presents (a video-frame
  // callback); else the element's current time.
  return ask_video(label,
                   fmt::format("if ({} && v.requestVideoFrameCallback && !v.paused && !v.ended) "
                               "v.requestVideoFrameCallback((now, m) => say(m.mediaTime)); "
                               "else say(v.currentTime);",
                               presented ? "true" : "false"),
                   timeout);
}

// The listener is added before the seek starts, so the `seeked` event cannot be missed.
std::optional<double> AppHarness::hold_video_at(const std::string& label, double seconds,
                                                std::chrono::milliseconds timeout) {
  return ask_video(label,
                   fmt::format("v.pause(); v.addEventListener('seeked', () => say(v.currentTime), "
                               "{{once: true}}); v.currentTime = {};",
                               seconds),
                   timeout);
}

// The direct call to `hold` covers a video already past `seconds`; otherwise each `timeupdate`
// tries again. For 5, a time of 4.8 returns and 5.1 pauses. The video must be playing, since
// pausing a paused one fires no `pause` event.
std::optional<double> AppHarness::pause_video_once_past(const std::string& label, double seconds,
                                                        std::chrono::milliseconds timeout) {
  return ask_video(label,
                   fmt::format("const hold = () => {{ if (v.currentTime < {}) return; "
                               "v.removeEventListener('timeupdate', hold); "
                               "v.addEventListener('pause', () => say(v.currentTime), "
                               "{{once: true}}); v.pause(); }}; "
                               "v.addEventListener('timeupdate', hold); hold();",
                               seconds),
                   timeout);
}

// True means that the script was evaluated, not that playback began. A 13.7 s video is sent to
// 13.45 s, and one shorter than 0.25 s to its start.
bool AppHarness::play_to_the_end(const std::string& label) {
  return shell_
      ->evaluate(label,
                 "(() => { const v = document.getElementById('v'); "
                 "v.currentTime = Math.max(0, v.duration - 0.25); v.play(); })()")
      .has_value();
}

std::optional<double> AppHarness::ask_video(const std::string& label, const std::string& body,
                                            std::chrono::milliseconds timeout) {
  std::uint64_t n = 0;
  {
    std::lock_guard lock(mutex_);
    // Each question gets its own number, so a late answer to one that timed out is not taken for
    // this one's. The lock ends with the block because `mark` takes it again.
    n = ++probes_;
  }
  // Taken before the script runs, so that even an immediate answer lies after the mark.
  const std::size_t from = mark();
  const std::string script = fmt::format(
      "(() => {{ const v = document.getElementById('v'); const say = (t) => "
      "window.__skydriftBridge && window.__skydriftBridge.invoke('{}', {{n: {}, t, "
      "state: v.readyState, paused: v.paused, ended: v.ended, error: v.error ? v.error.code : 0, "
      "duration: v.duration}}); {} }})()",
      kProbe, n, body);
  if (!shell_->evaluate(label, script)) return std::nullopt;
  auto answer = wait_for_call(
      from,
      [&](const PageEvent& event) {
        // A missing `n` reads as 0, which matches no question because the numbers start at 1.
        return event.command == kProbe && event.args.is_object() &&
               event.args.value("n", std::uint64_t{0}) == n;
      },
      timeout);
  // A missing or null time gives no result and leaves `last_probe_` as it was.
  if (!answer || !answer->args["t"].is_number()) return std::nullopt;
  {
    std::lock_guard lock(mutex_);
    last_probe_ = answer->args;
  }
  return answer->args["t"].get<double>();
}

nlohmann::json AppHarness::last_probe() const {
  std::lock_guard lock(mutex_);
  return last_probe_;
}

std::vector<Show> AppHarness::ended_shows() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

std::optional<Show> AppHarness::ended_show(std::uint64_t id) const {
  std::optional<Show> found;
  // The lock is taken anew for each poll and released between them, so the `ended` hook can add
  // its record meanwhile.
  eventually(
      [&] {
        std::lock_guard lock(mutex_);
        for (const auto& show : ended_) {
          if (show.id == id) found = show;
        }
        return found.has_value();
      },
      std::chrono::seconds(10));
  return found;
}

bool AppHarness::wait_no_show(std::chrono::milliseconds timeout) {
  return eventually([this] { return !shows_->current().has_value(); }, timeout);
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = SteadyClock::now() + timeout;
  while (SteadyClock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(20ms);
  }
  // One last check after the deadline, so a zero timeout still tests once and a condition met
  // during the final sleep counts.
  return done();
}

std::vector<std::string> log_messages() {
  std::vector<std::string> messages;
  for (auto& line : app_log().all_lines()) {
    // Cuts at the first blank only, so "12:00:00 show ended" gives "show ended". A line without a
    // blank is kept whole.
    const auto blank = line.find(' ');
    messages.push_back(blank == std::string::npos ? line : line.substr(blank + 1));
  }
  return messages;
}

}  // namespace skydrift::show_e2e
