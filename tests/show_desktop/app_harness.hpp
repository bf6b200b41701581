// The app in the test's own process, the way start-up builds it: the real Linux shell and
// system facts, `Shows` with the app's hooks, the page-command table behind the shell's page
// calls, and setup. The main thread runs the GTK loop; the scenario runs on a worker.
//
// Beside the app it keeps what the scenario needs to look at: every page call with its time,
// the record of every ended show, and a clock shift (the app's wall clock as `Shows` and a
// schedule driver of the scenario's see it), so a moment of the schedule can be placed a few
// seconds ahead.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <skydrift/schedule/driver.hpp>
#include <string>
#include <vector>

#include "../support/processes.hpp"
#include "main/app.hpp"
#include "platform/linux/shell/linux_shell.hpp"
#include "show/shows.hpp"

namespace skydrift::show_e2e {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Generous: the tests run on a loaded two-core machine.
inline constexpr auto kPatience = 30s;
// A show lasts 13.7 s; a loaded machine may stretch it.
inline constexpr auto kShowPatience = 60s;

struct PageEvent {
  std::string label;
  std::string command;
  nlohmann::json args;
  SteadyClock::time_point at;
};

class AppHarness {
 public:
  // Builds the app on the calling thread (which becomes the main thread), runs setup, then
  // `scenario` on a worker; the loop ends when the scenario returns. Returns the scenario's
  // value, or 2 when the app could not be started.
  static int run(const std::function<int(AppHarness&)>& scenario);

  App& app() { return *app_; }
  Shows& shows() { return *shows_; }
  linux_shell::LinuxShell& shell() { return *shell_; }
  SystemFacts& facts() { return *facts_; }

  // The app's wall clock as `Shows` and drivers made by make_hourly_driver see it.
  double now() const;
  void set_clock_shift(double seconds);
  double clock_shift() const;

  // An hourly schedule on the shifted clock with the app's hooks: a driver at speed 1 that
  // makes the window 3 s ahead, its thread started. Stop it before the scenario returns.
  std::shared_ptr<schedule::Driver> make_hourly_driver();

  // Page calls: a mark, then the first call after it that `match` accepts.
  std::size_t mark() const;
  // Lets go of the calls kept so far (marks stay valid), so a long run weighs the app and not
  // this record of it.
  void forget_calls();
  std::optional<PageEvent> wait_for_call(std::size_t mark,
                                         const std::function<bool(const PageEvent&)>& match,
                                         std::chrono::milliseconds timeout = kPatience);
  std::optional<PageEvent> wait_for_show_event(std::size_t mark, std::uint64_t id,
                                               const std::string& kind,
                                               std::chrono::milliseconds timeout = kPatience);
  // While it waits it asks the page for its media time every second, so that a show that
  // never reports leaves its last answer in last_probe().
  std::optional<PageEvent> wait_for_show_done(std::size_t mark, std::uint64_t id,
                                              std::chrono::milliseconds timeout = kShowPatience);

  // The video's media time in the show window `label`, asked of the page itself.
  std::optional<double> media_time(const std::string& label,
                                   std::chrono::milliseconds timeout = 5s);
  // The media time of the next frame the page presents (the element's time when none comes).
  std::optional<double> presented_media_time(const std::string& label,
                                             std::chrono::milliseconds timeout = 5s);
  // Pauses the video and seeks it to `seconds`; the element's time once the seek is done.
  std::optional<double> hold_video_at(const std::string& label, double seconds,
                                      std::chrono::milliseconds timeout = kPatience);
  // Pauses the video once it has played up to `seconds`; the element's time when paused.
  std::optional<double> pause_video_once_past(const std::string& label, double seconds,
                                              std::chrono::milliseconds timeout = kShowPatience);
  // Seeks a held video to just before its end and plays it, so that the show ends soon.
  bool play_to_the_end(const std::string& label);
  // The whole answer of the last media_time (time, readyState, paused, ended, error).
  nlohmann::json last_probe() const;

  // Records of the shows that ended, oldest first.
  std::vector<Show> ended_shows() const;
  // The show's record once `Shows` has told its end (which comes a little after the record is
  // taken out), within 10 s.
  std::optional<Show> ended_show(std::uint64_t id) const;

  // Waits until no show exists; true when none is left.
  bool wait_no_show(std::chrono::milliseconds timeout = kShowPatience);

 private:
  // NOLINTNEXTLINE(bugprone-exception-escape): the members' empty states allocate nothing
  AppHarness() = default;
  void take(PageCall call);
  std::optional<double> probe_video(const std::string& label, bool presented,
                                    std::chrono::milliseconds timeout);
  // Runs `body` in the show page with `v` (the video) and `say(t)`, which answers with t.
  std::optional<double> ask_video(const std::string& label, const std::string& body,
                                  std::chrono::milliseconds timeout);

  App* app_ = nullptr;
  Shows* shows_ = nullptr;
  linux_shell::LinuxShell* shell_ = nullptr;
  SystemFacts* facts_ = nullptr;

  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<PageEvent> calls_;
  std::size_t forgotten_ = 0;  // calls let go of before calls_[0]
  std::vector<Show> ended_;
  double shift_ = 0;
  std::uint64_t probes_ = 0;
  nlohmann::json last_probe_;
};

// Polls `done` every 20 ms until it holds or `timeout` passes.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = kPatience);

// The app log's messages (the time of day taken off), oldest first.
std::vector<std::string> log_messages();

using skydrift::testing::web_engine_processes;

}  // namespace skydrift::show_e2e
