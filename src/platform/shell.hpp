// Shell: the window shell on the main thread: closures posted to the main loop, webview
// windows, the page bridge, the shell-event watch, the monitors and the exit request.
//
// Threads: every operation may be called from any thread unless it says "main thread".
// Operations that touch a window from a worker post to the main loop and wait for it; on the
// main thread they run at once. make_window is the one that must not run on the main thread.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.hpp"

namespace skydrift {

struct WebWindowSpec {
  std::string label;  // "show-{}" / "panel-{}"
  std::string url;    // an app asset with its query, e.g. "index.html?id=1&selftest=0&ready=1"
  std::string title = "Skydrift";
  double width = 0, height = 0, x = 0, y = 0;  // logical pixels (physical / scale)
  std::uint32_t background_rgba = 0x00000000;  // 0xRRGGBBAA, for the window and the webview
  bool hidden = true;
  bool frameless = true;
  bool topmost = false;
  bool transparent = false;  // an ARGB window that paints nothing of its own
  bool focusable = true;
  bool skip_taskbar = false;  // no taskbar or pager entry (a tool window)
  // A show window: override-redirect (no window manager frame or placement), above the docks,
  // never focused. Shown with show_overlay at an exact physical rectangle.
  bool overlay = false;
};

// One call of the page bridge's invoke(command, args).
struct PageCall {
  std::string window_label;
  std::string command;
  std::string args_json;       // the argument value as JSON text ("{}" when the page gave none)
  bool bytes_payload = false;  // the page sent raw bytes (an ArrayBuffer or typed array)
  // Settles the page's promise: a JSON text resolves it, an error rejects it with that
  // message. Safe from any thread; only the first call counts. A call dropped without a reply
  // rejects the promise when the last copy goes.
  std::function<void(std::expected<std::string, std::string>)> reply;
};

class Shell {
 public:
  virtual ~Shell() = default;

  virtual void run_on_main(std::function<void()> work) = 0;
  virtual bool is_main_thread() const = 0;

  // Makes a webview window and waits for the main thread; call from a worker. On the main
  // thread it fails at once (the caller writes its own refusal text). Errors: a label in use,
  // an app URL that is not an asset, the loop gone.
  virtual std::expected<void, std::string> make_window(const WebWindowSpec& spec) = 0;
  virtual bool has_window(std::string_view label) const = 0;
  // The X window id of the toplevel.
  virtual std::expected<NativeWindow, std::string> native_handle(std::string_view label) const = 0;
  // An empty input shape: every pointer event goes to the window underneath.
  virtual std::expected<void, std::string> set_click_through(std::string_view label) = 0;
  // Runs a script in the page; fire and forget (the result is never read). The error is only
  // for a window that does not exist.
  virtual std::expected<void, std::string> evaluate(std::string_view label, std::string script) = 0;
  // Maps a hidden window where it was made or last placed (a panel after its placement);
  // false when there is no such window.
  virtual bool show(std::string_view label) {
    (void)label;
    return false;
  }
  // Hides a window without destroying it; false when there is no such window.
  virtual bool hide(std::string_view label) = 0;
  // Destroys the window; returns once it is gone (from a worker it waits for the main thread).
  // False when there was no such window. When the last web window goes the web engine is
  // released, so that none of its processes stays.
  virtual bool destroy(std::string_view label) = 0;
  // Focus loss of any web window, with its label; main thread. One handler; set it once.
  virtual void on_focus_lost(std::function<void(std::string label)> handler) = 0;
  // A window's page process ended under it (a crash, the system's memory limit), with the
  // label and the reason ("crashed"); main thread. The window stays until it is destroyed.
  // One handler; set it once.
  // NOLINTNEXTLINE(performance-unnecessary-value-param)
  virtual void on_page_gone(std::function<void(std::string label, std::string reason)> handler) {
    (void)handler;
  }
  // Every invoke of every page, on the main thread. One handler; set it before the first
  // window is made.
  virtual void on_page_call(std::function<void(PageCall)> handler) = 0;

  // Shows a hidden show window at exactly `place` (physical pixels), above the docks, without
  // taking focus. Main thread; the error is the system's text.
  virtual std::expected<void, std::string> show_overlay(std::string_view label, Rect place) {
    (void)label;
    (void)place;
    return std::unexpected(std::string("not available in this shell"));
  }
  // Shell events of other clients (foreground = 3 ... capture end = 9), delivered on the main
  // thread; one watcher at most (a second watch replaces the handler). Main thread.
  // The handler is taken by value for the overrides, which keep it.
  // NOLINTBEGIN(performance-unnecessary-value-param)
  virtual std::expected<void, std::string> watch_shell_events(
      std::function<void(std::uint32_t event)> handler) {
    (void)handler;
    return std::unexpected(std::string("not available in this shell"));
  }
  // NOLINTEND(performance-unnecessary-value-param)
  virtual void unwatch_shell_events() {}

  // The web engine's runtime version ("2.50.1"), or why it cannot be told.
  virtual std::expected<std::string, std::string> web_engine_version() const {
    return std::unexpected(std::string("not available in this shell"));
  }

  virtual std::vector<Monitor> monitors() const = 0;
  // The primary monitor; the error tells why there is none ("no primary monitor" when the
  // desktop names none).
  virtual std::expected<Monitor, std::string> primary_monitor() const = 0;

  // Ends the main loop; the process exits with the code.
  virtual void exit(int code) = 0;
};

inline constexpr std::uint32_t kShellEventForeground = 0x0003;
inline constexpr std::uint32_t kShellEventCaptureEnd = 0x0009;

}  // namespace skydrift
