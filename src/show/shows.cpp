/*
 * Runs one show at a time, from the making of its hidden web window to the page's end report. The
 * shared state is current_, guarded by mutex_; work that comes back later carries the show's id
 * and gives up when current_ no longer has it. prepare makes a window ahead and play tells it to
 * go, while play without one makes the window and goes straight on. Windows are made on worker
 * threads and shown on the main loop. Every ending moves the record out with take_current and
 * hands it to finish_end, so page, time-out and failure cannot end the same show twice.
 */
#include "show/shows.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <skydrift/schedule/schedule.hpp>
#include <thread>
#include <utility>

#include "modes/app_log.hpp"
#include "show/geometry.hpp"
#include "show/web_window_clock.hpp"

namespace skydrift {

namespace {

using Json = nlohmann::json;

// The default argument is evaluated at each call, so leaving out `to` measures up to now.
double ms_since(ShowInstant from, ShowInstant to = ShowClock::now()) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The leading test makes the script do nothing on a page that has not defined setMuted yet. The
// bool is formatted as true or false, which is also valid script.
std::string mute_script(bool muted) {
  return fmt::format("window.setMuted && window.setMuted({})", muted);
}

}  // namespace

// Fills each empty hook used for calls with a working default, so the rest of the class can call
// them without testing. The words pointer is left as it is; words() handles null.
Shows::Shows(Shell& shell, SystemFacts& facts, ShowsHooks hooks)
    : shell_(shell), facts_(facts), hooks_(std::move(hooks)) {
  if (!hooks_.log) hooks_.log = [](const std::string& line) { app_log().append(line); };
  if (!hooks_.wall_clock) hooks_.wall_clock = schedule::wall_clock;
  if (!hooks_.muted) hooks_.muted = [] { return false; };
  if (!hooks_.note_first_frame) hooks_.note_first_frame = [](double, double) {};
  if (!hooks_.window_making_over) hooks_.window_making_over = [] {};
  if (!hooks_.ended) hooks_.ended = [](const Show&) {};
  if (!hooks_.spawn) hooks_.spawn = [](std::function<void()> job) { std::thread(job).detach(); };
  // Has to be read before the default below fills the hook; afterwards the two cases look the same
  // and time_out could not choose how to wait.
  real_sleep_ = !hooks_.sleep;
  if (!hooks_.sleep)
    hooks_.sleep = [](std::chrono::duration<double> d) { std::this_thread::sleep_for(d); };
  if (!hooks_.monotonic) {
    hooks_.monotonic = [] {
      return std::chrono::duration<double>(ShowClock::now().time_since_epoch()).count();
    };
  }
  if (!hooks_.report_facts)
    hooks_.report_facts = [](SelfTestReportInput& input) {
      input.log_lines = app_log().all_lines();
    };
}

void Shows::log(std::string line) const {
  hooks_.log(std::move(line));
}

const ReportWords& Shows::words() const {
  return hooks_.words ? *hooks_.words : windows_report_words();
}

// A window made ahead that still waits for its go does not count as busy. Any other current show
// does, and so does a running self-test.
bool Shows::is_busy() const {
  if (selftest_running_.load()) return true;
  std::lock_guard lock(mutex_);
  return current_ && (current_->go_at || !current_->made_ahead);
}

bool Shows::window_being_made() const {
  std::lock_guard lock(mutex_);
  return current_ && !current_->window_made;
}

std::optional<Show> Shows::current() const {
  std::lock_guard lock(mutex_);
  return current_;
}

double Shows::go_lead() const {
  return go_lead_and_shows().first;
}

// The median of the kept go-to-first-frame times, in seconds, with the number of shows behind it.
// The times are copied under the lock and reordered outside it, which leaves go_to_frame_ms_ in
// order of arrival.
std::pair<double, std::size_t> Shows::go_lead_and_shows() const {
  std::vector<double> kept;
  {
    std::lock_guard lock(mutex_);
    kept.assign(go_to_frame_ms_.begin(), go_to_frame_ms_.end());
  }
  if (kept.empty()) return {kAssumedGoLead, 0};
  const auto middle = kept.begin() + static_cast<std::ptrdiff_t>(kept.size() / 2);
  // nth_element puts the upper middle in place with nothing larger before it, so for an even count
  // the lower middle is the maximum of the front part. 300, 120, 200 and 160 ms give 200 and 160,
  // so 180 ms, returned as 0.18.
  std::nth_element(kept.begin(), middle, kept.end());
  double ms = *middle;
  if (kept.size() % 2 == 0) ms = (ms + *std::max_element(kept.begin(), middle)) / 2;
  return {ms / 1000, kept.size()};
}

std::optional<std::string> Shows::report() const {
  std::lock_guard lock(report_mutex_);
  return report_;
}

// Claims the single slot for a new show and returns its id, or nothing when a show is already
// there. The processes are counted before the lock is taken, so other threads do not wait for
// that, and before the show's own window can add to them.
std::optional<std::uint64_t> Shows::begin(bool selftest, bool made_ahead,
                                          std::optional<double> moment) {
  const std::size_t processes = facts_.app_process_set().size();
  std::lock_guard lock(mutex_);
  if (current_) return std::nullopt;
  Show show;
  show.id = next_id_.fetch_add(1) + 1;
  show.label = fmt::format("show-{}", show.id);
  show.selftest = selftest;
  show.made_ahead = made_ahead;
  show.moment = moment;
  show.started = ShowClock::now();
  show.app_processes_at_start = processes;
  current_ = std::move(show);
  return current_->id;
}

// Does nothing while another show holds the slot.
void Shows::prepare(double moment) {
  if (auto id = begin(false, true, moment)) spawn_make(*id, true);
}

// Uses the waiting window if there is one, else makes a window now. When a show already under way
// holds the slot, begin refuses and this play is dropped.
void Shows::play(double moment) {
  std::optional<std::uint64_t> told;
  bool window_ready = false;
  {
    std::lock_guard lock(mutex_);
    if (current_ && current_->made_ahead && !current_->go_at) {
      const auto now = ShowClock::now();
      // Times count from Play from here on, not from the earlier making of the window.
      current_->started = now;
      current_->go_at = now;
      current_->moment = moment;
      told = current_->id;
      // Read under the same lock that sets go_at. make_window sets window_made and looks at go_at
      // under that lock too, so exactly one side sends the go, whichever comes first.
      window_ready = current_->window_made;
    }
  }
  if (told) {
    // A window still being made goes when its making is over.
    if (window_ready) spawn_go(*told);
    return;
  }
  log("show: no window made ahead (made now)");
  if (auto id = begin(false, false, moment)) spawn_make(*id, false);
}

// Like play, but without a planned moment, and refused during a self-test. A window made ahead is
// used up by this show and loses its moment, so show_event neither learns a lead from it nor
// reports it to the note_first_frame hook.
void Shows::play_now() {
  if (selftest_running_.load()) return;
  std::optional<std::uint64_t> told;
  bool window_ready = false;
  {
    std::lock_guard lock(mutex_);
    if (current_ && current_->made_ahead && !current_->selftest && !current_->shown &&
        !current_->go_at) {
      const auto now = ShowClock::now();
      current_->started = now;
      current_->go_at = now;
      current_->moment.reset();
      told = current_->id;
      window_ready = current_->window_made;
    }
  }
  if (told) {
    if (window_ready) spawn_go(*told);
    return;
  }
  if (auto id = begin(false, false, std::nullopt)) spawn_make(*id, false);
}

// Takes back only a window that still waits. Once go_at is set the show belongs to play and runs
// to its own end.
void Shows::drop_prepared() {
  std::optional<Show> taken;
  {
    std::lock_guard lock(mutex_);
    if (current_ && current_->made_ahead && !current_->selftest && !current_->go_at) {
      taken = take_current();
    }
  }
  if (!taken) return;
  // The job is copied, once for the worker and once for the fallback, so the record sits behind a
  // shared_ptr that both copies point to.
  auto job = [this, show = std::make_shared<Show>(std::move(*taken))] {
    log("show: the window made ahead is not needed, it goes");
    finish_end(*show, Json::object(), {});
  };
  // Already out of the record: without a worker its end runs on the main loop instead.
  spawn(job, [this, job](const std::string&) { shell_.run_on_main(job); });
}

// Without a window handle there is nothing to tell: the new state reaches a window still being
// made through its URL or through the second look at the end of make_window_steps. The label is
// copied so that the script runs without the lock.
void Shows::set_muted(bool muted) {
  std::string label;
  {
    std::lock_guard lock(mutex_);
    if (!current_ || current_->hwnd == 0) return;
    label = current_->label;
  }
  (void)shell_.evaluate(label, mute_script(muted));  // errors are ignored
}

// Starting a thread can throw when the system has none left. The error text then goes to
// `instead`, which runs on the calling thread, so the caller decides how the show ends.
void Shows::spawn(std::function<void()> job, const std::function<void(std::string)>& instead) {
  std::string error;
  try {
    hooks_.spawn(std::move(job));
    return;
  } catch (const std::exception& e) {
    error = fmt::format("a worker thread: {}", e.what());
  } catch (...) {
    error = "a worker thread: it did not start";
  }
  instead(std::move(error));
}

// This covers the time-out's worker too: a show that cannot be timed ends at once, since nothing
// would close it if its page never reported.
void Shows::spawn_for(std::uint64_t id, std::function<void()> job) {
  spawn(std::move(job), [this, id](const std::string& error) { end_without_worker(id, error); });
}

void Shows::end_without_worker(std::uint64_t id, const std::string& error) {
  std::optional<Show> taken;
  bool making_ahead = false;
  {
    std::lock_guard lock(mutex_);
    if (!current_ || current_->id != id) return;
    // As a failed making or going would: the log for a window made ahead, else `events`.
    making_ahead = current_->made_ahead && !current_->window_made;
    if (!making_ahead) current_->events.push_back("cannot start: " + error);
    taken = take_current();
  }
  if (making_ahead) {
    log(fmt::format("show: the window for the moment could not be made: {}", error));
  }
  // No worker is to be had, so the ending is queued on the main loop instead of running inside the
  // caller.
  shell_.run_on_main([this, show = std::make_shared<Show>(std::move(*taken))] {
    finish_end(*show, Json::object(), {});
  });
}

void Shows::spawn_make(std::uint64_t id, bool made_ahead) {
  spawn_for(id, [this, id, made_ahead] { make_and_go(id, made_ahead); });
}

void Shows::spawn_go(std::uint64_t id) {
  spawn_for(id, [this, id] {
    if (auto gone = go(id); !gone) cannot_start(id, gone.error());
  });
}

// The body of the making worker. A failure for a window made ahead goes to the log, as no one is
// waiting for that show yet; otherwise it becomes an event of the show. Both paths end the show
// and free the slot.
void Shows::make_and_go(std::uint64_t id, bool made_ahead) {
  auto made = make_window(id);
  if (!made) {
    if (made_ahead) {
      log(fmt::format("show: the window for the moment could not be made: {}", made.error()));
      end_show(id, Json::object(), {});
    } else {
      cannot_start(id, made.error());
    }
    return;
  }
  // A window made ahead waits for play unless it was told to go while it was made.
  if (made_ahead && !*made) return;
  if (auto gone = go(id); !gone) cannot_start(id, gone.error());
}

// The value tells whether a window made ahead was told to go while it was being made. window_made
// is set on failure as well: it means the making is over, which is what window_being_made asks.
std::expected<bool, std::string> Shows::make_window(std::uint64_t id) {
  auto result = make_window_steps(id);
  bool go_now = false;
  {
    std::lock_guard lock(mutex_);
    if (current_ && current_->id == id) {
      current_->window_made = true;
      current_->window_made_ms = ms_since(current_->started);
      go_now = result.has_value() && current_->made_ahead && current_->go_at.has_value();
    }
  }
  // Called on success and failure alike, and outside mutex_, so the hook may ask this class about
  // its state.
  hooks_.window_making_over();
  if (!result) return std::unexpected(result.error());
  return go_now;
}

// Runs on a worker and can take a while, so the show may end in between. The id is therefore
// checked again whenever the lock is retaken, and no call to the shell is made while holding it.
std::expected<void, std::string> Shows::make_window_steps(std::uint64_t id) {
  if (shell_.is_main_thread()) {
    std::string text =
        fmt::format("{}: refused on the main thread (it would freeze the app)", "a show's window");
    log(text);
    return std::unexpected(std::move(text));
  }
  const auto stopped = [] { return std::unexpected(std::string("the show was stopped")); };
  bool selftest = false;
  bool made_ahead = false;
  std::string label;
  {
    std::lock_guard lock(mutex_);
    if (!current_ || current_->id != id) return stopped();
    selftest = current_->selftest;
    made_ahead = current_->made_ahead;
    label = current_->label;
  }

  const auto monitor = shell_.primary_monitor();
  if (!monitor) return std::unexpected(monitor.error());
  ShowGeometry geometry = plan_show_window(*monitor);
  const Rect place = geometry.place;
  {
    std::lock_guard lock(mutex_);
    if (!current_ || current_->id != id) return stopped();
    current_->screen_lines = std::move(geometry.screen_lines);
    current_->place = place;
  }

  // Kept in a variable because the URL carries this value and the end of the method compares it
  // with the state by then.
  const bool muted = hooks_.muted();
  // Logical units: a scale that is not a usable number counts as 1.
  const double s = std::isfinite(monitor->scale) && monitor->scale > 0 ? monitor->scale : 1.0;
  WebWindowSpec spec;
  spec.label = label;
  // ready=1 marks a window made ahead, the only kind that show_step later sends window.go.
  spec.url = fmt::format("index.html?id={}&selftest={}&ready={}&muted={}", id, selftest ? 1 : 0,
                         made_ahead ? 1 : 0, muted ? 1 : 0);
  spec.title = std::string(kWindowTitle);
  // The plan is in pixels and the shell takes logical units: 1200 px at a scale of 1.5 become 800.
  spec.width = place.width / s;
  spec.height = place.height / s;
  spec.x = place.x / s;
  spec.y = place.y / s;
  spec.background_rgba = 0;
  spec.hidden = true;
  spec.frameless = true;
  spec.topmost = true;
  spec.transparent = true;
  spec.focusable = false;
  spec.overlay = true;
  if (auto made = shell_.make_window(spec); !made)
    return std::unexpected("window: " + made.error());
  if (auto through = shell_.set_click_through(label); !through)
    return std::unexpected("click-through: " + through.error());
  const auto handle = shell_.native_handle(label);
  if (!handle) return std::unexpected("hwnd: " + handle.error());

  bool still_current = false;
  {
    std::lock_guard lock(mutex_);
    if (current_ && current_->id == id) {
      current_->hwnd = *handle;
      still_current = true;
    }
  }
  // The show's ending may have called destroy before this window existed, so the window has to be
  // destroyed here or it would stay behind hidden.
  if (!still_current) {
    if (shell_.destroy(label)) note_web_window_gone();
    return std::unexpected(std::string("the show was stopped while its window was made"));
  }
  // A Mute switched after the URL was written reached no window yet.
  if (const bool now_muted = hooks_.muted(); now_muted != muted)
    (void)shell_.evaluate(label, mute_script(now_muted));
  return {};
}

// Queues the showing on the main loop and starts the time-out; success means only that the show
// was told to go. go_at is kept if play already set it, so the time spent finishing the window
// counts from Play.
std::expected<void, std::string> Shows::go(std::uint64_t id) {
  std::string label;
  std::optional<Rect> place;
  bool made_ahead = false;
  ShowInstant go_at{};
  {
    std::lock_guard lock(mutex_);
    if (!current_ || current_->id != id)
      return std::unexpected(std::string("the show was stopped"));
    if (!current_->go_at) current_->go_at = ShowClock::now();
    go_at = *current_->go_at;
    label = current_->label;
    place = current_->place;
    made_ahead = current_->made_ahead;
  }
  if (!place) return std::unexpected(std::string("no place"));
  // Everything is captured by value, as the record can be gone by the time the main loop gets to
  // it.
  shell_.run_on_main([this, id, label, where = *place, go_at, made_ahead] {
    show_step(id, label, where, go_at, made_ahead);
  });
  spawn_for(id, [this, id] { time_out(id); });
  return {};
}

// Runs on the main loop. A failed show call or watch becomes a note and the show goes on, but a
// failed go ends it, because the page would wait for a go that never came.
void Shows::show_step(std::uint64_t id, const std::string& label, Rect place, ShowInstant go_at,
                      bool made_ahead) {
  {
    std::lock_guard lock(mutex_);
    if (!current_ || current_->id != id) return;
  }
  std::vector<std::string> notes;
  if (auto shown = shell_.show_overlay(label, place); !shown)
    notes.push_back("SetWindowPos: " + shown.error());
  // The page hears its go in the same turn of the main loop as the show, before the watch's
  // start waits for the X server to be done with the map.
  std::optional<std::string> go_failed;
  if (made_ahead) {
    if (auto told = shell_.evaluate(label, "window.go && window.go()"); !told)
      go_failed = "go: " + told.error();
  }
  if (!start_watch()) notes.emplace_back("SetWinEventHook failed");
  {
    std::lock_guard lock(mutex_);
    if (!current_ || current_->id != id) return;
    current_->shown = true;
    for (auto& note : notes) current_->events.push_back(std::move(note));
    current_->events.push_back(fmt::format("window shown in {:.0f} ms", ms_since(go_at)));
  }
  // Stays after the locked block, since cannot_start takes mutex_ itself.
  if (go_failed) cannot_start(id, *go_failed);
}

// The exchange lets one caller install the watch while later ones find it running. After a failure
// the flag is cleared, so the next show tries again.
bool Shows::start_watch() {
  if (watching_.exchange(true)) return true;
  if (shell_.watch_shell_events([this](std::uint32_t event) { on_shell_event(event); }))
    return true;
  watching_.store(false);
  return false;
}

// The caller must hold mutex_ and have checked that current_ is set. The notify wakes the time-out
// worker of the show that has just left.
Show Shows::take_current() {
  Show taken = std::move(*current_);
  current_.reset();
  show_gone_.notify_all();
  return taken;
}

// Closes a show whose page never reports its end. If the show ended in the meantime, the id no
// longer matches and nothing happens.
void Shows::time_out(std::uint64_t id) {
  const std::chrono::duration<double> limit(kPageTimeoutSeconds);
  if (real_sleep_) {
    // Its worker goes with the show, not the rest of the time-out later.
    std::unique_lock lock(mutex_);
    // The wait gives up mutex_ while it sleeps, and the predicate sends stray wake-ups back to
    // waiting until the show is gone or the limit is reached.
    show_gone_.wait_for(lock, limit, [&] { return !current_ || current_->id != id; });
  } else {
    // A replaced sleep cannot be woken by show_gone_, so it runs its full course and the id check
    // below decides.
    hooks_.sleep(limit);
  }
  std::optional<Show> taken;
  {
    std::lock_guard lock(mutex_);
    if (!current_ || current_->id != id) return;
    current_->events.push_back(
        fmt::format("no end from the page {:.0f} s after the start: closed", kPageTimeoutSeconds));
    taken = take_current();
  }
  finish_end(std::move(*taken), Json::object(), {});
}

// The lock is dropped between the note and the ending. end_show checks the id again, so a show
// that ended in that gap is not ended twice.
void Shows::cannot_start(std::uint64_t id, const std::string& error) {
  {
    std::lock_guard lock(mutex_);
    if (!current_ || current_->id != id) return;
    current_->events.push_back("cannot start: " + error);
  }
  end_show(id, Json::object(), {});
}

void Shows::end_show(std::uint64_t id, Json lines, std::vector<std::string> errors) {
  std::optional<Show> taken;
  {
    std::lock_guard lock(mutex_);
    if (!current_ || current_->id != id) return;
    taken = take_current();
  }
  finish_end(std::move(*taken), std::move(lines), std::move(errors));
}

// NOLINTNEXTLINE(performance-unnecessary-value-param)
void Shows::finish_end(Show show, Json lines, std::vector<std::string> errors) {
  // Built before the window goes: the report reads its place and styles at the end.
  if (show.selftest) {
    // The text is built from the record already moved out, and report_mutex_ is held only to store
    // it, so report() does not wait for the building.
    std::string text = self_test_text(show, lines, errors);
    std::lock_guard lock(report_mutex_);
    report_ = std::move(text);
    report_id_ = show.id;
  }
  shell_.run_on_main([this] {
    {
      // A newer show already on the screen keeps the watch.
      std::lock_guard lock(mutex_);
      if (current_ && current_->shown) return;
    }
    if (watching_.exchange(false)) shell_.unwatch_shell_events();
  });
  // A window that was never made has nothing to destroy; only a destroy that succeeds is noted as
  // a window gone.
  if (shell_.destroy(show.label)) note_web_window_gone();
  hooks_.ended(show);
}

// Handles what the page reports under its show's id. "first_frame" and "ready" set times in the
// record, and any other kind is kept as it came in the list of events. Reports for a show that has
// ended are dropped.
void Shows::show_event(std::uint64_t id, const std::string& kind) {
  if (kind == "first_frame") {
    // Both clocks are read as the report arrives: the CPU sample after them takes a few ms,
    // more on a busy machine, and the lead learnt from `after_go` must not include it.
    const double wall = hooks_.wall_clock();
    const auto now = ShowClock::now();
    const CpuSample cpu = facts_.cpu_sample();
    std::optional<double> moment;
    {
      std::lock_guard lock(mutex_);
      if (!current_ || current_->id != id) return;
      Show& show = *current_;
      const double after_go = show.go_at ? ms_since(*show.go_at, now) : 0.0;
      show.first_frame_ms = std::pair{ms_since(show.started, now), after_go};
      show.first_frame_at = now;
      show.first_frame_wall = wall;
      show.cpu_at_first_frame = cpu;
      // Set only for a show with a planned moment that is not a self-test; the copy lets the hook
      // below run after the lock is released.
      if (show.moment && !show.selftest) moment = show.moment;
      // The lead is learnt only from windows made ahead. The oldest time drops out once there are
      // more than kGoLeadShows, so the median follows the latest shows.
      if (moment && show.made_ahead && show.go_at) {
        go_to_frame_ms_.push_back(after_go);
        if (go_to_frame_ms_.size() > kGoLeadShows) go_to_frame_ms_.pop_front();
      }
    }
    if (moment) hooks_.note_first_frame(*moment, wall);
    return;
  }
  std::lock_guard lock(mutex_);
  if (!current_ || current_->id != id) return;
  if (kind == "ready") {
    current_->page_ready = true;
    current_->page_ready_ms = ms_since(current_->started);
  } else {
    current_->events.push_back(kind);
  }
}

// The shell knows a page by its window's label, so the label is matched here instead of the id.
void Shows::page_gone(const std::string& label, const std::string& reason) {
  std::optional<Show> taken;
  {
    std::lock_guard lock(mutex_);
    if (!current_ || current_->label != label) return;
    current_->events.push_back(fmt::format("the page's web process {}: closed", reason));
    taken = take_current();
  }
  log(fmt::format("show {}: the page's web process {}; the show is over", taken->id, reason));
  finish_end(std::move(*taken), Json::object(), {});
}

void Shows::show_done(std::uint64_t id, Json lines, std::vector<std::string> errors) {
  end_show(id, std::move(lines), std::move(errors));
}

// Counts each event while a shown window exists, but records a put-back only when the window
// really had to be put back. That call runs without the lock, so the id is checked again
// afterwards to keep the entry out of a following show's record.
void Shows::on_shell_event(std::uint32_t event) {
  std::uint64_t id = 0;
  NativeWindow hwnd = 0;
  {
    std::lock_guard lock(mutex_);
    if (!current_ || !current_->shown || current_->hwnd == 0) return;
    ++current_->shell_events;
    id = current_->id;
    hwnd = current_->hwnd;
  }
  if (!facts_.put_back_over_taskbar(hwnd)) return;
  std::lock_guard lock(mutex_);
  if (current_ && current_->id == id) current_->put_back.emplace_back(ShowClock::now(), event);
}

}  // namespace skydrift
