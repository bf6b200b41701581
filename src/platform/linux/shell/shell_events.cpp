#include "platform/linux/shell/shell_events.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "platform/shell.hpp"

namespace skydrift::linux_shell {

namespace {

GdkFilterReturn filter(GdkXEvent* native, GdkEvent*, gpointer data) {
  const auto* event = static_cast<const XEvent*>(static_cast<void*>(native));
  if (event->type == PropertyNotify) {
    static_cast<ShellEventWatch*>(data)->property_changed(event->xproperty.atom);
  }
  return GDK_FILTER_CONTINUE;
}

std::vector<NativeWindow> window_list(Display* display, Window root, Atom atom) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<NativeWindow> windows;
  if (XGetWindowProperty(display, root, atom, 0, 65536, False, XA_WINDOW, &type, &format, &count,
                         &after, &data) == Success &&
      data) {
    if (type == XA_WINDOW && format == 32) {
      // Format 32 comes back as an array of long, whatever the size of long.
      const auto* ids = reinterpret_cast<const unsigned long*>(data);
      windows.assign(ids, ids + count);
    }
    XFree(data);
  }
  return windows;
}

std::vector<NativeWindow> client_stacking(Atom atom) {
  GdkDisplay* display = gdk_display_get_default();
  return window_list(gdk_x11_display_get_xdisplay(display),
                     gdk_x11_window_get_xid(gdk_get_default_root_window()), atom);
}

NativeWindow active_window(Display* display, Window root, Atom atom) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  NativeWindow active = 0;
  if (XGetWindowProperty(display, root, atom, 0, 1, False, XA_WINDOW, &type, &format, &count,
                         &after, &data) == Success &&
      data) {
    if (type == XA_WINDOW && format == 32 && count == 1) {
      active = *reinterpret_cast<const unsigned long*>(data);
    }
    XFree(data);
  }
  return active;
}

}  // namespace

std::vector<NativeWindow> without_own(const std::vector<NativeWindow>& list,
                                      const std::function<bool(NativeWindow)>& own) {
  std::vector<NativeWindow> kept;
  for (const NativeWindow window : list) {
    if (!own || !own(window)) kept.push_back(window);
  }
  return kept;
}

void ShellEventWatch::start(std::function<void(std::uint32_t event)> handler) {
  handler_ = std::move(handler);
  if (running_) return;
  GdkDisplay* display = gdk_display_get_default();
  GdkWindow* root = gdk_get_default_root_window();
  active_atom_ = gdk_x11_get_xatom_by_name_for_display(display, "_NET_ACTIVE_WINDOW");
  stacking_atom_ = gdk_x11_get_xatom_by_name_for_display(display, "_NET_CLIENT_LIST_STACKING");
  // Add to the root's mask: other parts of the app may listen there too.
  gdk_window_set_events(
      root, static_cast<GdkEventMask>(gdk_window_get_events(root) | GDK_PROPERTY_CHANGE_MASK));
  gdk_window_add_filter(root, filter, this);
  stacking_ = client_stacking(stacking_atom_);
  others_ = without_own(stacking_, own_);
  running_ = true;
}

void ShellEventWatch::stop() {
  if (!running_) return;
  gdk_window_remove_filter(gdk_get_default_root_window(), filter, this);
  running_ = false;
  handler_ = nullptr;
}

void ShellEventWatch::property_changed(unsigned long atom) {
  if (!running_ || !handler_) return;
  const auto active = [this] {
    GdkDisplay* display = gdk_display_get_default();
    return active_window(gdk_x11_display_get_xdisplay(display),
                         gdk_x11_window_get_xid(gdk_get_default_root_window()), active_atom_);
  };
  const auto own_active = [&] {
    const NativeWindow window = active();
    return window != 0 && own_ && own_(window);
  };
  if (atom == active_atom_) {
    // No window in front (the window manager clears it between two) is no window coming to
    // the front, and the app's own coming is none of the others'.
    const NativeWindow window = active();
    if (window == 0 || (own_ && own_(window))) return;
  } else if (atom == stacking_atom_) {
    auto now = client_stacking(stacking_atom_);
    auto others = without_own(now, own_);
    const bool same = now == stacking_;
    const bool others_same = others == others_;
    stacking_ = std::move(now);
    others_ = std::move(others);
    // Only the app's windows moved. The window manager also announces the list again as it
    // was when it is done with one of them, or focuses it: still their change.
    if (!same) last_change_own_ = others_same;
    if (!same && others_same) return;
    if (same && (last_change_own_ || own_active())) return;
  } else {
    return;
  }
  auto handler = handler_;  // the handler may stop the watch
  handler(kShellEventForeground);
}

}  // namespace skydrift::linux_shell
