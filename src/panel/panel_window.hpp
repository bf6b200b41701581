// PanelWindow: the life of the panel's windows over the `Panel` state. Every open makes a new
// hidden window on a worker; the page's handshake (hello, then ready with the open's seq)
// decides when it is placed next to the tray icon and shown; a hide sends the page its commit
// and the window goes at panel_bye or 1.5 s later. Late answers carry an old seq or label and
// change nothing.
//
// Threads: every operation may be called from any thread. The `Panel` lock is held only for
// field reads and writes, never across a window operation, a script or a thread start; the
// `Shows` question (show_window_being_made) is asked under it, the driver's questions never.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <skydrift/schedule/schedule.hpp>
#include <string>
#include <string_view>

#include "panel/panel.hpp"
#include "platform/shell.hpp"
#include "platform/system_facts.hpp"

namespace skydrift {

inline constexpr auto kIgnoredAfterHide = std::chrono::milliseconds(300);
inline constexpr auto kOpenBlocksFor = std::chrono::seconds(8);
inline constexpr auto kDestroyAfterHide = std::chrono::milliseconds(1500);
inline constexpr std::uint32_t kPanelLightRgba = 0xF2F2F7FF;
inline constexpr std::uint32_t kPanelDarkRgba = 0x000000FF;

struct PanelHooks {
  std::function<void(std::string line)> log;                 // default: dropped
  std::function<PanelClock::time_point()> now;               // default: the steady clock
  std::function<void(std::function<void()>)> spawn;          // default: a detached thread
  std::function<void(std::chrono::duration<double>)> sleep;  // default: sleep_for
  // Logs and refuses on the main thread. Default: the shell's is_main_thread, with the line.
  std::function<std::expected<void, std::string>(std::string_view what)> refuse_on_main_thread;
  // `Shows`: a show exists whose window is still being made (asked under the `Panel` lock).
  std::function<bool()> show_window_being_made;
  // The driver's pomodoro view; none while no driver runs.
  std::function<std::optional<schedule::PomodoroView>()> pomodoro_view;
  // The driver's action ("start", "pause", "resume", "reset") when the driver runs.
  std::function<void(std::string_view name)> driver_action;
  // Whether launch at login is on now (false when it cannot be read).
  std::function<bool()> login_enabled;
  std::function<std::string()> next_hour;  // default: next_hour_text of the system clock
  std::function<void()> play_now;          // Play now from "panel"
  std::function<void(int code)> exit;      // default: the shell's exit
  std::function<std::optional<Rect>()> tray_icon_rect;  // the icon "skydrift", when known
  std::function<void()> web_window_gone;                // a panel window was destroyed
};

class PanelWindow {
 public:
  // `panel`, `shell` and `facts` must outlive every job this object hands to `spawn` and the
  // outside-click hook it installs.
  PanelWindow(Panel& panel, Shell& shell, SystemFacts& facts, PanelHooks hooks);
  PanelWindow(const PanelWindow&) = delete;
  PanelWindow& operator=(const PanelWindow&) = delete;

  // A click of the icon ("click", with the icon's rectangle when known and the click's X time),
  // the first run or a second launch (nothing, time 0).
  void open_panel(std::optional<Rect> icon_rect, std::string source, std::uint32_t user_time = 0);
  void hide_panel();
  void destroy_panel_window(const std::string& label);
  void push_panel_state();
  nlohmann::json panel_state();

  // The page's commands.
  void hello(const std::string& window_label, const nlohmann::json& fonts);
  void ready(std::uint64_t seq);
  void painted(std::uint64_t seq, const nlohmann::json& layout);
  nlohmann::json action(const std::string& name);
  void bye(const std::string& window_label);

  // A web window lost the focus (main thread): the current panel hides.
  void focus_lost(const std::string& window_label);
  // The page process of panel window `label` ended: the window goes at once and the next
  // click opens a new one (main thread).
  void page_gone(const std::string& window_label, const std::string& reason);
  // A show window's making is over: the destroy that waited for it runs now.
  void window_making_over();
  // The outside-click hook's report of a button press at `point`.
  void pressed_at(Point point);

 private:
  void make_window(std::uint64_t seq);
  void making_failed(std::uint64_t seq, const std::string& error);
  // On a worker; the record of open `seq` (0: none) notes whether the focus came.
  void bring_to_front(NativeWindow handle, std::uint32_t user_time, std::uint64_t seq);
  double ms_since(PanelClock::time_point started) const;
  void spawn(std::function<void()> job, const std::function<void(std::string)>& instead);

  Panel& panel_;
  Shell& shell_;
  SystemFacts& facts_;
  PanelHooks hooks_;
};

}  // namespace skydrift
