// Shell: the window shell on the main thread: closures posted to the main loop, webview
// windows, the page bridge, the monitors and the exit request.
#pragma once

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
  std::string url;    // an app URL, e.g. "index.html?id=1&selftest=0&ready=1&muted=0"
  std::string title = "Skydrift";
  double width = 0, height = 0, x = 0, y = 0;  // logical pixels
  std::uint32_t background_rgba = 0x00000000;
  bool hidden = true;
  bool frameless = true;
  bool topmost = false;
  bool transparent = false;
  bool focusable = true;
  bool overlay = false;  // an override-redirect, click-through show window
};

// One call of the page bridge's invoke(command, args).
struct PageCall {
  std::string window_label;
  std::string command;
  std::string args_json;       // the argument object as JSON text
  bool bytes_payload = false;  // the page sent raw bytes instead of JSON
  // Settles the page's promise: a JSON text, or a rejection message. Safe from any thread.
  std::function<void(std::expected<std::string, std::string>)> reply;
};

class Shell {
 public:
  virtual ~Shell() = default;

  virtual void run_on_main(std::function<void()> work) = 0;
  virtual bool is_main_thread() const = 0;

  // Makes a webview window and waits for the main thread; call from a worker.
  virtual std::expected<void, std::string> make_window(const WebWindowSpec& spec) = 0;
  virtual bool has_window(std::string_view label) const = 0;
  virtual std::optional<NativeWindow> native_handle(std::string_view label) const = 0;
  virtual void set_click_through(std::string_view label) = 0;
  virtual void evaluate(std::string_view label, std::string script) = 0;  // fire and forget
  virtual void destroy(std::string_view label) = 0;
  virtual void on_focus_lost(std::function<void(std::string label)> handler) = 0;
  virtual void on_page_call(std::function<void(PageCall)> handler) = 0;

  virtual std::vector<Monitor> monitors() const = 0;
  virtual std::optional<Monitor> primary_monitor() const = 0;

  // Ends the main loop; the process exits with the code.
  virtual void exit(int code) = 0;
};

}  // namespace skydrift
