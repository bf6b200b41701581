// Shows: the one show that may exist at a time and every step of its life: the window made
// ahead or at once (on a worker), the show step and the shell-event watch (on the main thread),
// go, mute, the page's events, the time-out and the end. Safe from any thread; the lock is held
// only for field reads and writes.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell.hpp"
#include "platform/system_facts.hpp"
#include "show/self_test_report.hpp"
#include "show/show_record.hpp"

namespace skydrift {

struct ShowsHooks {
  std::function<void(std::string line)> log;  // default: the app log's append
  std::function<double()> wall_clock;         // seconds since 1970; default: the system clock
  std::function<bool()> muted;                // the Mute setting now
  // The mode check's record of first frames (moment, wall clock at the first frame).
  std::function<void(double moment, double first_frame_wall)> note_first_frame;
  // Called after every window making, whatever came of it: the panel destroys a window it
  // kept waiting meanwhile.
  std::function<void()> window_making_over;
  // The record of every show that ended, once its window is gone (the self-test reads it).
  std::function<void(const Show& show)> ended;
  // Runs a short-lived job off the caller's thread. Default: a detached thread. It may throw
  // when no thread can start: the show it was for then ends.
  std::function<void(std::function<void()>)> spawn;
  // The time-out's and the self-test's sleep. Default: std::this_thread::sleep_for, and then
  // the time-out's is a wait that its show's end cuts short.
  std::function<void(std::chrono::duration<double>)> sleep;
  // Monotonic seconds that bound the self-test's waits. Default: the steady clock.
  std::function<double()> monotonic;
  // What the rest of the app knows at the self-test's end (build, panel, tray icon, schedule,
  // app log), filled into the report's input. Default: the app log's lines alone.
  std::function<void(SelfTestReportInput&)> report_facts;
  // The words of the reports that name the system's facilities. Default: Windows'.
  const ReportWords* words = nullptr;
};

// The go-to-first-frame latency assumed until a show of the schedule has measured it: about
// one refresh and the trips of the go and the first frame's report between the processes.
inline constexpr double kAssumedGoLead = 0.020;
// How many shows the measured latency is the median of.
inline constexpr std::size_t kGoLeadShows = 9;

class Shows {
 public:
  // Missing hooks get defaults: the app log, the system clock, not muted, no-ops. `shell`
  // and `facts` must outlive every job this object hands to `spawn`.
  Shows(Shell& shell, SystemFacts& facts, ShowsHooks hooks);
  Shows(const Shows&) = delete;
  Shows& operator=(const Shows&) = delete;

  // True while the self-test runs or a show is told to play or was not made ahead.
  bool is_busy() const;
  // The window for `moment`, made hidden ahead of it; nothing when a show exists.
  void prepare(double moment);
  // At the moment: goes in the window made ahead, else makes one at once and goes.
  void play(double moment);
  // Ends a window made ahead that no show is using.
  void drop_prepared();
  // Play now: as play, without a moment.
  void play_now();
  // Tells the page of the current show, if its window exists.
  void set_muted(bool muted);
  // Ends the show `id` (nothing when it is not current): its window goes.
  void end_show(std::uint64_t id, nlohmann::json lines, std::vector<std::string> errors);
  // The self-test, unless one runs or a show is on: a window made ahead that waits for its
  // moment is ended first. The worker plays one show as the schedule does and writes the
  // report file.
  void start_self_test();

  // The show page's commands.
  void show_event(std::uint64_t id, const std::string& kind);
  void show_done(std::uint64_t id, nlohmann::json lines, std::vector<std::string> errors);
  void pause_capture(std::uint64_t id, const std::string& mask, std::uint32_t cols,
                     std::uint32_t rows, double media_time);

  // The page process of window `label` ended: its show ends as a failed one (main thread).
  void page_gone(const std::string& label, const std::string& reason);

  // For the panel: a show exists whose window is still being made.
  bool window_being_made() const;
  // A copy of the current record, none between shows.
  std::optional<Show> current() const;
  std::optional<std::string> report() const;
  bool selftest_running() const { return selftest_running_.load(); }
  // Seconds from the go in a window made ahead to the app hearing of its first frame: the
  // median of the last shows of the schedule (kAssumedGoLead before the first). The schedule
  // plays that much before a moment, so the first frame lands on it.
  double go_lead() const;
  // The same, with the number of shows it is the median of (0: kAssumedGoLead).
  std::pair<double, std::size_t> go_lead_and_shows() const;

  // The shell-event callback (main thread): puts the shown window back over the taskbar.
  void on_shell_event(std::uint32_t event);

 private:
  std::optional<std::uint64_t> begin(bool selftest, bool made_ahead, std::optional<double> moment);
  // Every worker starts here. When none can start, `instead` gets the reason on the caller's
  // thread; nothing is thrown to the caller, the timer thread among them.
  void spawn(std::function<void()> job, const std::function<void(std::string)>& instead);
  // A job of the show `id`; without a worker the show ends at once (end_without_worker).
  void spawn_for(std::uint64_t id, std::function<void()> job);
  // Takes the show out now, so that nothing stays busy, and destroys its window on the main
  // loop, which waits for no worker: the caller may hold the driver's lock.
  void end_without_worker(std::uint64_t id, const std::string& error);
  void spawn_make(std::uint64_t id, bool made_ahead);
  void spawn_go(std::uint64_t id);
  void make_and_go(std::uint64_t id, bool made_ahead);
  // Returns whether the show was told to go while its window was made.
  std::expected<bool, std::string> make_window(std::uint64_t id);
  std::expected<void, std::string> make_window_steps(std::uint64_t id);
  std::expected<void, std::string> go(std::uint64_t id);
  // On the main thread: shows the window and tells a page made ahead to go.
  void show_step(std::uint64_t id, const std::string& label, Rect place, ShowInstant go_at,
                 bool made_ahead);
  // Installs the shell-event watch unless it is; false when it cannot be.
  bool start_watch();
  // Moves the current show out of the record (under mutex_) and wakes the time-out's wait.
  Show take_current();
  void time_out(std::uint64_t id);
  void cannot_start(std::uint64_t id, const std::string& error);
  void finish_end(Show show, nlohmann::json lines, std::vector<std::string> errors);
  // The self-test's worker and its steps.
  void self_test();
  std::vector<std::string> idle_lines();
  void play_self_test_show(std::uint64_t id, std::vector<std::string> pre_show_lines);
  void wait_while(const std::function<bool()>& holds, double limit_s, double poll_s);
  // The report of the self-test's show, read before its window goes.
  std::string self_test_text(const Show& show, const nlohmann::json& lines,
                             const std::vector<std::string>& errors);
  void log(std::string line) const;
  const ReportWords& words() const;

  Shell& shell_;
  SystemFacts& facts_;
  ShowsHooks hooks_;

  mutable std::mutex mutex_;
  std::optional<Show> current_;
  std::condition_variable show_gone_;  // a show left `current_`
  bool real_sleep_ = false;            // no sleep hook was given
  mutable std::mutex report_mutex_;
  std::optional<std::string> report_;
  std::uint64_t report_id_ = 0;  // the show whose end built `report_`
  std::atomic<std::uint64_t> next_id_{0};
  std::atomic<bool> selftest_running_{false};
  std::atomic<bool> watching_{false};  // the shell-event watch is installed
  std::deque<double> go_to_frame_ms_;  // the last shows of the schedule, under mutex_
};

}  // namespace skydrift
