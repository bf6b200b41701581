/*
 * Drives the panel's window from click to destruction. open_panel records the open under a new seq
 * and a worker makes the hidden window; the page's hello gets the state and that seq, and its
 * ready, bringing the seq back, leads to placement and showing. Hiding may come from a click, the
 * page, a lost focus or a press outside, and leaves the window to a delayed destroy. Methods copy
 * what they need out of the shared Panel under its mutex and release it before they touch the
 * window, so each later step checks the seq or label again.
 */
#include "panel/panel_window.hpp"

#include <fmt/format.h>

#include <charconv>
#include <thread>
#include <utility>

#include "main/settings_store.hpp"
#include "panel/placement.hpp"
#include "panel/state_object.hpp"

namespace skydrift {

namespace {

constexpr std::string_view kWindowWhat = "the panel's window";

// The right and bottom edges are outside: with x 100 and width 50, 149 is inside and 150 is not.
// The sums are made in 64 bits so that a rectangle near the 32-bit limit cannot wrap.
bool outside(Point p, const Rect& r) {
  return p.x < r.x || p.y < r.y || std::int64_t{p.x} >= std::int64_t{r.x} + r.width ||
         std::int64_t{p.y} >= std::int64_t{r.y} + r.height;
}

bool contains(const Rect& r, Point p) {
  return !outside(p, r);
}

}  // namespace

PanelWindow::PanelWindow(Panel& panel, Shell& shell, SystemFacts& facts, PanelHooks hooks)
    : panel_(panel), shell_(shell), facts_(facts), hooks_(std::move(hooks)) {
  // Each empty hook gets a default here, so the methods can call them without a test. Several
  // defaults capture this or shell_, which ties them to the life of this object.
  if (!hooks_.log) hooks_.log = [](const std::string&) {};
  if (!hooks_.now) hooks_.now = [] { return PanelClock::now(); };
  if (!hooks_.spawn) {
    hooks_.spawn = [](std::function<void()> job) { std::thread(std::move(job)).detach(); };
  }
  if (!hooks_.sleep) {
    hooks_.sleep = [](std::chrono::duration<double> d) { std::this_thread::sleep_for(d); };
  }
  if (!hooks_.refuse_on_main_thread) {
    hooks_.refuse_on_main_thread =
        [this](std::string_view what) -> std::expected<void, std::string> {
      if (!shell_.is_main_thread()) return {};
      std::string refusal =
          fmt::format("{}: refused on the main thread (it would freeze the app)", what);
      hooks_.log(refusal);
      return std::unexpected(std::move(refusal));
    };
  }
  if (!hooks_.show_window_being_made) hooks_.show_window_being_made = [] { return false; };
  if (!hooks_.pomodoro_view) hooks_.pomodoro_view = [] { return std::nullopt; };
  if (!hooks_.driver_action) hooks_.driver_action = [](std::string_view) {};
  if (!hooks_.login_enabled) hooks_.login_enabled = [] { return false; };
  if (!hooks_.next_hour) hooks_.next_hour = [] { return next_hour_text(std::time(nullptr)); };
  if (!hooks_.play_now) hooks_.play_now = [] {};
  if (!hooks_.exit) hooks_.exit = [this](int code) { shell_.exit(code); };
  if (!hooks_.tray_icon_rect) hooks_.tray_icon_rect = [] { return std::nullopt; };
  if (!hooks_.web_window_gone) hooks_.web_window_gone = [] {};
}

// Uses the same hook that stamped the start in open_panel, so a replaced clock stays consistent.
double PanelWindow::ms_since(PanelClock::time_point started) const {
  return std::chrono::duration<double, std::milli>(hooks_.now() - started).count();
}

// When no thread can be started, `instead` runs on the caller's thread with the error text.
// Callers must not hold the Panel mutex here, since making_failed, one of these fallbacks, locks
// it and it is not recursive.
void PanelWindow::spawn(std::function<void()> job,
                        const std::function<void(std::string)>& instead) {
  try {
    hooks_.spawn(std::move(job));
  } catch (const std::exception& error) {
    instead(error.what());
  }
}

void PanelWindow::open_panel(std::optional<Rect> icon_rect, std::string source,
                             std::uint32_t user_time) {
  // A click is told apart by its source: a click whose icon has no known rectangle still
  // closes a shown panel and still waits out the hide it caused.
  const bool click = source == "click";
  // Counted before the new window can add a process of its own: a set of one is cold, a set of two
  // or more is not.
  const bool cold = facts_.app_process_set().size() < 2;
  std::optional<std::string> previous;
  std::uint64_t seq = 0;
  {
    std::unique_lock lock(panel_.mutex);
    if (panel_.shown) {
      if (click) {
        // hide_panel takes the same mutex, so it must be free before the call.
        lock.unlock();
        hide_panel();
        return;
      }
      const auto label = panel_.label;
      lock.unlock();
      if (label) {
        if (auto handle = shell_.native_handle(*label)) bring_to_front(*handle, user_time, 0);
      }
      return;
    }
    const auto now = hooks_.now();
    // A press on the icon with the panel shown also counts as a press outside, which hides the
    // panel before the click arrives. Without this wait the click would open it again: 120 ms
    // after the hide it is ignored, from 300 ms on it opens.
    if (click && panel_.hidden_at && now - *panel_.hidden_at < kIgnoredAfterHide) return;
    // An open still waiting for its page swallows further requests for 8 s. After that a new one
    // replaces it, and answers with the old seq no longer match.
    if (panel_.open && now - panel_.open->started < kOpenBlocksFor) return;
    // The first open gets 1, which leaves 0 free to mean "no record" in bring_to_front.
    seq = ++panel_.opens_since_launch;
    panel_.open = PanelOpen{.seq = seq,
                            .source = std::move(source),
                            .started = now,
                            .icon_rect = icon_rect,
                            .cold = cold,
                            .made_ms = std::nullopt,
                            .user_time = user_time,
                            .tray_area = std::nullopt};
    // The label is swapped before the old window is destroyed. destroy_panel_window then no longer
    // takes the old one for the current window and does not refuse it because of the open just
    // begun.
    previous = std::exchange(panel_.label, fmt::format("panel-{}", seq));
  }
  if (previous) destroy_panel_window(*previous);
  spawn([this, seq] { make_window(seq); },
        [this, seq](const std::string& error) {
          making_failed(seq, fmt::format("{}: {}", kWindowWhat, error));
        });
}

// Runs on a worker. The open may be finished or replaced meanwhile, so each result is stored only
// if the open still carries this seq.
void PanelWindow::make_window(std::uint64_t seq) {
  // Starts out as success; a refusal or a failed make replaces it.
  std::expected<void, std::string> made;
  if (auto refused = hooks_.refuse_on_main_thread(kWindowWhat); !refused) {
    made = std::unexpected(refused.error());
  } else {
    WebWindowSpec spec;
    spec.label = fmt::format("panel-{}", seq);
    spec.url = "panel.html";
    spec.title = "Skydrift";
    spec.width = kPanelCssWidth;
    spec.height = kPanelCssHeight;
    // The window's own background follows the theme, as does the state that panel_state() builds
    // for the page.
    spec.background_rgba = facts_.apps_theme_dark() ? kPanelDarkRgba : kPanelLightRgba;
    spec.hidden = true;
    spec.frameless = true;
    spec.topmost = true;
    spec.skip_taskbar = true;
    if (auto window = shell_.make_window(spec); !window) {
      made = std::unexpected(fmt::format("{}: {}", kWindowWhat, window.error()));
    } else if (auto handle = shell_.native_handle(spec.label)) {
      facts_.make_tool_window(*handle);
    }
  }
  {
    std::lock_guard lock(panel_.mutex);
    // If the page's ready was quicker, it has already taken the open away and the record stays
    // without a making time.
    if (panel_.open && panel_.open->seq == seq)
      panel_.open->made_ms = ms_since(panel_.open->started);
  }
  if (!made) {
    making_failed(seq, made.error());
    return;
  }
  // The tray's walk of the docks takes several round trips to the X server: done while the
  // page loads, it is off the way from panel_ready to the screen.
  const std::optional<Rect> tray = facts_.tray_area_rect();
  // Locked only after the tray has been read, so the slow query holds nobody up.
  std::lock_guard lock(panel_.mutex);
  if (panel_.open && panel_.open->seq == seq) panel_.open->tray_area = tray;
}

void PanelWindow::making_failed(std::uint64_t seq, const std::string& error) {
  hooks_.log(fmt::format("panel: {}", error));
  std::lock_guard lock(panel_.mutex);
  // Dropping the open lets the next click start afresh instead of waiting out the 8 s. The seq
  // test spares a newer open.
  if (panel_.open && panel_.open->seq == seq) panel_.open.reset();
}

void PanelWindow::hello(const std::string& window_label, const nlohmann::json& fonts) {
  std::optional<std::uint64_t> seq;
  {
    std::lock_guard lock(panel_.mutex);
    // An absent label also compares unequal, so a page of a replaced or destroyed window is
    // ignored.
    if (panel_.label != window_label) return;
    panel_.fonts = fonts;
    if (panel_.open) seq = panel_.open->seq;
  }
  // Without an open in progress the fonts are kept but the page is sent nothing. Otherwise it gets
  // the seq it must return with ready and painted.
  if (!seq) return;
  (void)shell_.evaluate(window_label,
                        fmt::format("window.render({}, {})", panel_state().dump(), *seq));
}

// Turns a waiting open into a shown panel: takes the open, picks a monitor, places and shows the
// window, then records the timings.
void PanelWindow::ready(std::uint64_t seq) {
  PanelOpen open;
  std::optional<std::string> label;
  double ready_ms = 0;
  {
    std::lock_guard lock(panel_.mutex);
    if (!panel_.open || panel_.open->seq != seq) return;
    // Taking the open out under the lock makes a second ready with the same seq do nothing.
    open = std::move(*panel_.open);
    panel_.open.reset();
    ready_ms = ms_since(open.started);
    label = panel_.label;
  }
  if (!label || !shell_.has_window(*label)) return;
  const auto handle = shell_.native_handle(*label);
  if (!handle) return;

  const std::optional<Rect> icon = open.icon_rect ? open.icon_rect : hooks_.tray_icon_rect();
  // The outer optional tells whether the worker has read the area yet, the inner one whether an
  // area was found. Only a missing outer value leads to a query here; a finding of "unknown" is
  // not asked again.
  std::optional<Rect> tray = open.tray_area ? *open.tray_area : facts_.tray_area_rect();
  // An area without width or height has no usable centre and counts as unknown.
  if (tray && (tray->width == 0 || tray->height == 0)) tray.reset();
  std::optional<Point> point;
  // The icon's centre chooses the monitor, or else the tray's. With neither, or with a centre on
  // no monitor, the primary monitor is used.
  if (icon) {
    point = centre_of(*icon);
  } else if (tray) {
    point = centre_of(*tray);
  }
  std::optional<Monitor> monitor;
  if (point) {
    for (const auto& candidate : shell_.monitors()) {
      if (contains(candidate.bounds, *point)) {
        monitor = candidate;
        break;
      }
    }
  }
  if (!monitor) {
    auto primary = shell_.primary_monitor();
    if (!primary) return;
    monitor = *primary;
  }
  const PlacedPanel placed = place_panel({*monitor, icon, tray, facts_.panel_gap()});
  const Rect place{placed.placement.x, placed.placement.y, placed.placement.width,
                   placed.placement.height};

  facts_.make_tool_window(*handle);
  (void)facts_.set_client_rect(*handle, place);
  (void)facts_.set_client_rect(*handle, place);
  (void)shell_.show(*label);
  // pressed_at drops presses until `shown` is set below, so one reported between these steps does
  // no harm to the open.
  facts_.install_mouse_hook([this](Point at) { pressed_at(at); });
  const double shown_ms = ms_since(open.started);
  // The rectangle as measured after the show serves the outside test; the requested place stands
  // in when it cannot be read.
  const Rect shown_rect = facts_.client_rect_on_screen(*handle).value_or(place);

  {
    std::lock_guard lock(panel_.mutex);
    panel_.shown = true;
    panel_.rect = shown_rect;
    panel_.last_place = placed.line;
    // The record must be in the list before the focus worker and the page's painted script start
    // below, because both look it up by seq to fill in the last two fields.
    panel_.records.push_back(OpenRecord{.seq = open.seq,
                                        .source = open.source,
                                        .cold = open.cold,
                                        .started = open.started,
                                        .made_ms = open.made_ms,
                                        .ready_ms = ready_ms,
                                        .shown_ms = shown_ms,
                                        .painted_ms = std::nullopt,
                                        .focus_taken = false});
    // The thirteenth record pushes out the oldest.
    if (panel_.records.size() > kOpenRecordsKept) panel_.records.erase(panel_.records.begin());
  }
  bring_to_front(*handle, open.user_time, seq);
  (void)shell_.evaluate(*label, fmt::format("window.painted && window.painted({})", seq));
}

void PanelWindow::bring_to_front(NativeWindow handle, std::uint32_t user_time, std::uint64_t seq) {
  // The answer may take a moment to come: the main loop goes on meanwhile.
  spawn(
      [this, handle, user_time, seq] {
        const bool taken = facts_.bring_to_front(handle, user_time);
        // Seq 0 comes from an open request that found the panel already shown, so there is no new
        // record to mark.
        if (seq == 0 || !taken) return;
        std::lock_guard lock(panel_.mutex);
        // Searched from the newest, where the record normally is; one already pushed out of the
        // list is simply not found.
        for (auto record = panel_.records.rbegin(); record != panel_.records.rend(); ++record) {
          if (record->seq == seq) {
            record->focus_taken = true;
            return;
          }
        }
      },
      // Without a worker the answer is waited for here rather than not asked at all.
      [this, handle, user_time](const std::string&) {
        (void)facts_.bring_to_front(handle, user_time);
      });
}

void PanelWindow::painted(std::uint64_t seq, const nlohmann::json& layout) {
  std::lock_guard lock(panel_.mutex);
  // The layout is kept even when no record matches the seq.
  panel_.layout = layout;
  for (auto record = panel_.records.rbegin(); record != panel_.records.rend(); ++record) {
    if (record->seq == seq) {
      record->painted_ms = ms_since(record->started);
      return;
    }
  }
}

// An unknown name does nothing. In each case the page gets the state as it is after the action.
nlohmann::json PanelWindow::action(const std::string& name) {
  if (name == "start" || name == "pause" || name == "resume" || name == "reset") {
    hooks_.driver_action(name);
  } else if (name == "close") {
    hide_panel();
  } else if (name == "play") {
    hooks_.play_now();
    hide_panel();
  } else if (name == "quit") {
    hooks_.exit(0);
  }
  return panel_state();
}

void PanelWindow::bye(const std::string& window_label) {
  // Any page may send it: only a window this panel made, "panel-{seq}" of one of its opens.
  constexpr std::string_view prefix = "panel-";
  if (!window_label.starts_with(prefix)) return;
  const std::string_view digits = std::string_view(window_label).substr(prefix.size());
  std::uint64_t seq = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), seq);
  // The whole rest must be a number as open_panel writes it: "panel-12x", "panel-07", "panel-" and
  // a number too large for 64 bits are all refused.
  if (error != std::errc() || end != digits.data() + digits.size() || digits.starts_with('0'))
    return;
  {
    std::lock_guard lock(panel_.mutex);
    // After three opens "panel-3" passes and "panel-4" does not.
    if (seq > panel_.opens_since_launch) return;
  }
  destroy_panel_window(window_label);
}

void PanelWindow::hide_panel() {
  std::optional<std::string> label;
  {
    std::lock_guard lock(panel_.mutex);
    // A click, a lost focus and a press outside can arrive together. The first to clear `shown`
    // under the lock does the work and the others return here.
    if (!panel_.shown) return;
    panel_.shown = false;
    // Starts the 300 ms in which open_panel ignores a click.
    panel_.hidden_at = hooks_.now();
    label = panel_.label;
  }
  facts_.remove_mouse_hook();
  if (!label) return;
  // The page keeps a number being typed, then says panel_bye.
  (void)shell_.evaluate(*label, "window.commit && window.commit(true)");
  (void)shell_.hide(*label);
  // The job keeps its own copy of the label. If the panel is opened again within the 1.5 s, the
  // new window has another label and this destroy does not touch it.
  spawn(
      [this, label = *label] {
        hooks_.sleep(kDestroyAfterHide);
        destroy_panel_window(label);
      },
      // Without the fallback the page's panel_bye still closes it.
      [](const std::string&) {});
}

void PanelWindow::destroy_panel_window(const std::string& label) {
  {
    std::lock_guard lock(panel_.mutex);
    // A label that is no longer the current one belongs to a replaced window and skips these
    // checks.
    if (panel_.label == label) {
      if (panel_.shown || panel_.open) return;  // in use again
      // `Shows`' lock is taken inside this one, never the other way round.
      if (hooks_.show_window_being_made()) {
        // The current label stays set while the destroy is put off; window_making_over takes the
        // deferred one up again.
        panel_.deferred_label = label;
        return;
      }
      // Cleared under the lock before the window goes, so a late hello with this label is already
      // ignored.
      panel_.label.reset();
    }
  }
  if (shell_.destroy(label)) hooks_.web_window_gone();
}

// Unlike destroy_panel_window this does not spare a window in use: with its page dead, neither a
// commit nor a ready can come. hidden_at is left as it was, so the loss itself does not make the
// next click count as too early.
void PanelWindow::page_gone(const std::string& window_label, const std::string& reason) {
  bool was_shown = false;
  {
    std::lock_guard lock(panel_.mutex);
    if (panel_.label == window_label) {
      was_shown = panel_.shown;
      panel_.shown = false;
      panel_.rect.reset();
      panel_.open.reset();  // an open whose page died waits for nothing
      panel_.label.reset();
    }
    if (panel_.deferred_label == window_label) panel_.deferred_label.reset();
  }
  if (was_shown) facts_.remove_mouse_hook();
  hooks_.log(fmt::format("panel: the page's web process {}; its window goes", reason));
  if (shell_.destroy(window_label)) hooks_.web_window_gone();
}

void PanelWindow::window_making_over() {
  std::optional<std::string> label;
  {
    std::lock_guard lock(panel_.mutex);
    // Taken out under the lock, so one deferral is carried out once. destroy_panel_window repeats
    // its checks and may keep the window or defer it again.
    label = std::exchange(panel_.deferred_label, std::nullopt);
  }
  if (label) destroy_panel_window(*label);
}

void PanelWindow::focus_lost(const std::string& window_label) {
  {
    std::lock_guard lock(panel_.mutex);
    // A replaced window losing the focus must not hide its successor.
    if (panel_.label != window_label) return;
  }
  hide_panel();
}

void PanelWindow::pressed_at(Point point) {
  std::optional<std::string> label;
  std::optional<Rect> rect;
  {
    std::lock_guard lock(panel_.mutex);
    if (!panel_.shown || !panel_.rect) return;
    label = panel_.label;
    rect = panel_.rect;
  }
  // The place read at the show may be one the window manager was still framing the window at;
  // where it is now is what the user pressed on.
  if (label) {
    // Asked without the lock; the stored rectangle stays in use if the window or its place cannot
    // be read.
    if (auto handle = shell_.native_handle(*label)) {
      if (auto now = facts_.client_rect_on_screen(*handle)) rect = now;
    }
  }
  if (!outside(point, *rect)) return;
  {
    std::lock_guard lock(panel_.mutex);
    // The panel may have been hidden while the lock was free; then there is nothing left to hide.
    if (!panel_.shown) return;
    panel_.rect = rect;
  }
  // hide_panel removes the very hook that reports this press, so it goes through the main loop
  // instead of being called here.
  shell_.run_on_main([this] { hide_panel(); });
}

void PanelWindow::push_panel_state() {
  std::optional<std::string> label;
  {
    std::lock_guard lock(panel_.mutex);
    // A window not yet shown needs no push: its page gets the state in answer to hello.
    if (!panel_.shown) return;
    label = panel_.label;
  }
  if (!label) return;
  (void)shell_.evaluate(*label,
                        fmt::format("window.render && window.render({})", panel_state().dump()));
}

nlohmann::json PanelWindow::panel_state() {
  // Built without the `Panel` lock: the settings from a snapshot, then the driver.
  const Settings settings = settings_snapshot(panel_);
  // The lock order puts the driver's lock before the Panel's, so asking the driver for its
  // pomodoro view with the Panel locked would turn the order round and could deadlock.
  PanelFacts facts;
  facts.login = hooks_.login_enabled();
  facts.dark = facts_.apps_theme_dark();
  facts.next_hour = hooks_.next_hour();
  facts.pomodoro = hooks_.pomodoro_view();
  return panel_state_object(settings, facts);
}

}  // namespace skydrift
