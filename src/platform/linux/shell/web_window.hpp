// One webview window on the main thread: a GTK toplevel (a popup for an overlay) holding a
// WebKit view of an app page, with the navigation rule (app URLs only), transparency, focus
// events and click-through.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "platform/linux/common/glib_ptr.hpp"
#include "platform/shell.hpp"
#include "platform/types.hpp"

namespace skydrift::linux_shell {

struct WindowHooks {
  std::function<void(const std::string& label)> focus_lost;
  // The toplevel was destroyed by someone else (the window manager, GTK at exit).
  std::function<void(const std::string& label)> destroyed;
  // The page's web process ended, with the reason in words.
  std::function<void(const std::string& label, const std::string& reason)> page_gone;
};

struct WebWindow {
  std::string label;
  GtkWidget* toplevel = nullptr;  // owned by GTK until destroy_web_window
  WebKitWebView* view = nullptr;  // a child of toplevel
  linux_common::GObjectPtr<WebKitUserContentManager> content;
  gulong bridge_handler = 0;
  NativeWindow xid = 0;
  bool overlay = false;
  double red = 0, green = 0, blue = 0, alpha = 0;  // the background, painted under the page
  const WindowHooks* hooks = nullptr;
  bool closing = false;
  // Its page process ended: a script sent now would start a new one for the view, which the
  // window's end may then cut off while the engine waits for it.
  bool page_gone = false;
  // The engine's menu is open: it takes the pointer and the keyboard, which is no focus loss.
  bool menu_open = false;
  // While veiled (see veil.hpp): the watch of the window's paints and the deadline.
  struct Veil {
    GdkFrameClock* clock = nullptr;
    gulong after_paint = 0;
    linux_common::GSourcePtr deadline;
  } veil;
};

// Builds the window hidden but realized (its X window exists) and starts loading `url`.
// `content` already carries the bridge.
std::expected<std::unique_ptr<WebWindow>, std::string> build_web_window(
    const WebWindowSpec& spec, const std::string& url, WebKitWebContext* context,
    linux_common::GObjectPtr<WebKitUserContentManager> content, gulong bridge_handler,
    const WindowHooks* hooks, bool page_console);

void destroy_web_window(WebWindow& window);

// An empty input shape on the toplevel (kept by GTK across re-realizing).
void make_click_through(WebWindow& window);

// Maps a hidden managed window where its X window was last placed (a panel placed by the
// system facts), so that GTK's own idea of its position does not move it back on map. It comes
// into view once its page has drawn in it (veil.hpp).
void show_where_placed(WebWindow& window);

// Maps an overlay at exactly `place` (physical pixels), raised above every window, no focus.
void show_overlay_at(WebWindow& window, Rect place);

}  // namespace skydrift::linux_shell
