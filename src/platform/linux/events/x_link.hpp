// The events thread's own X connection: its events are read on the events context and handed
// to every listener. Other threads never touch this Display.
#pragma once

#include <X11/Xlib.h>
#include <glib.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace skydrift::linux_events {

class XLink {
 public:
  using Listener = std::function<void(const XEvent&)>;

  // Opens the display (empty: $DISPLAY) and watches it on the context.
  static std::expected<std::unique_ptr<XLink>, std::string> open(GMainContext* context,
                                                                 const std::string& name);
  ~XLink();
  XLink(const XLink&) = delete;
  XLink& operator=(const XLink&) = delete;

  Display* display() const { return display_; }
  Window root() const { return DefaultRootWindow(display_); }
  // Every event goes to each listener still alive: a provider owns its listener, and the link
  // forgets it once the provider has gone.
  void listen(const std::shared_ptr<Listener>& listener);
  // Reads and hands out every event already queued.
  void drain();

 private:
  XLink(Display* display, GMainContext* context);
  static gboolean readable(gint fd, GIOCondition condition, gpointer self);
  static void lost(Display* display, void* self);
  Display* display_;
  bool lost_ = false;  // the server went away: the display must not be used again
  GSource* source_ = nullptr;
  std::vector<std::weak_ptr<Listener>> listeners_;
};

}  // namespace skydrift::linux_events
