/*
 * Feeds one Xlib connection into a GLib main loop. open() connects and the constructor attaches a
 * source to the connection's socket; when it becomes readable, readable() calls drain(), which
 * passes the queued events to the live listeners. Xlib reports a dead server through lost(), and
 * the lost_ flag it sets ends both the drain loop and the source.
 */
#include "platform/linux/events/x_link.hpp"

#include <glib-unix.h>

#include "platform/linux/common/glib_ptr.hpp"

namespace skydrift::linux_events {

using linux_common::as_source_func;

std::expected<std::unique_ptr<XLink>, std::string> XLink::open(GMainContext* context,
                                                               const std::string& name) {
  Display* display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
  if (display == nullptr) {
    const char* shown = name.empty() ? g_getenv("DISPLAY") : name.c_str();
    return std::unexpected(std::string("cannot open the X display ") +
                           (shown != nullptr && *shown != '\0' ? shown : "(none set)"));
  }
  return std::unique_ptr<XLink>(new XLink(display, context));
}

XLink::XLink(Display* display, GMainContext* context) : display_(display) {
  // Without this, losing the server ends the whole process from inside Xlib.
  XSetIOErrorExitHandler(display_, &XLink::lost, this);
  source_ = g_unix_fd_source_new(ConnectionNumber(display_), G_IO_IN);
  g_source_set_callback(source_, as_source_func(&XLink::readable), this, nullptr);
  g_source_attach(source_, context);
}

XLink::~XLink() {
  // The source goes first, so the loop no longer polls the socket when XCloseDisplay closes it.
  g_source_destroy(source_);
  g_source_unref(source_);
  XCloseDisplay(display_);
}

void XLink::listen(const std::shared_ptr<Listener>& listener) {
  listeners_.push_back(listener);
}

void XLink::lost(Display*, void* self) {
  static_cast<XLink*>(self)->lost_ = true;
}

void XLink::drain() {
  // Loops until the queue is empty, because events Xlib has already read into memory do not make
  // the socket readable again.
  while (!lost_ && XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    for (auto& weak : listeners_) {
      // The locked pointer keeps the listener alive for the length of its call.
      if (auto listener = weak.lock()) (*listener)(event);
    }
  }
  // Expired entries are erased only after the loops, so no iteration over the vector is disturbed.
  std::erase_if(listeners_, [](const auto& weak) { return weak.expired(); });
}

gboolean XLink::readable(gint, GIOCondition condition, gpointer self) {
  auto* link = static_cast<XLink*>(self);
  if ((condition & (G_IO_HUP | G_IO_ERR)) != 0) return G_SOURCE_REMOVE;
  link->drain();
  return link->lost_ ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

}  // namespace skydrift::linux_events
