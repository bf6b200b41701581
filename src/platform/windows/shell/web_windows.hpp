// WebWindows: the shell's web windows (WebView2 hosts), behind one interface so that the
// shell's other duties do not depend on the web engine. make_web_windows gives the build's
// implementation; without one, every window fails to be made with kNoWebWindows and the rest
// of the shell runs.
//
// Threads: as the Shell port's web operations: any thread unless it says main thread; make is
// called from a worker (the shell refuses the main thread before it gets here).
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/shell.hpp"
#include "platform/windows/shell/main_loop.hpp"

namespace skydrift::win_shell {

inline constexpr std::string_view kNoWebWindows = "web windows: WebView2 is not built in";

class WebWindows {
 public:
  virtual ~WebWindows() = default;
  virtual std::expected<void, std::string> make(const WebWindowSpec& spec) = 0;
  virtual bool has_window(std::string_view label) const = 0;
  // The HWND of the window's toplevel.
  virtual std::expected<NativeWindow, std::string> native_handle(std::string_view label) const = 0;
  virtual std::expected<void, std::string> set_click_through(std::string_view label) = 0;
  virtual std::expected<void, std::string> evaluate(std::string_view label, std::string script) = 0;
  virtual bool show(std::string_view label) = 0;
  virtual bool hide(std::string_view label) = 0;
  virtual bool destroy(std::string_view label) = 0;
  virtual void on_focus_lost(std::function<void(std::string label)> handler) = 0;
  virtual void on_page_call(std::function<void(PageCall)> handler) = 0;
  virtual std::expected<void, std::string> show_overlay(std::string_view label, Rect place) = 0;
  virtual std::expected<std::string, std::string> engine_version() const = 0;
  // Main thread, after the loop has ended: every window goes.
  virtual void close_all() = 0;
};

// `log` takes the app-log lines of the web windows (the one for a missing WebView2 Runtime);
// without one they go to stderr.
std::unique_ptr<WebWindows> make_web_windows(MainLoop& loop,
                                             std::function<void(std::string)> log = {});

}  // namespace skydrift::win_shell
