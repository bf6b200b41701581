// Real X windows for the desktop tests, on the test's own connection: a managed window (framed
// by the window manager), an override-redirect one (outside its reach, like the show window),
// and a tray icon docked in the system tray through the XEmbed protocol.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <ostream>
#include <string>

#include "../support/eventually.hpp"
#include "platform/types.hpp"

namespace skydrift {

// Rectangles read as "WxH at (x, y)" in failure messages.
inline void PrintTo(const Rect& rect, std::ostream* out) {
  *out << rect.width << "x" << rect.height << " at (" << rect.x << ", " << rect.y << ")";
}

}  // namespace skydrift

namespace skydrift::testing {

class TestDisplay {
 public:
  TestDisplay() : display_(XOpenDisplay(nullptr)) {}
  ~TestDisplay() {
    if (display_) XCloseDisplay(display_);
  }
  TestDisplay(const TestDisplay&) = delete;
  TestDisplay& operator=(const TestDisplay&) = delete;

  Display* get() const { return display_; }
  ::Window root() const { return DefaultRootWindow(display_); }
  Atom atom(const char* name) const { return XInternAtom(display_, name, False); }

  // A window filled with `rgb`; managed ones get a title and wait until the window manager
  // framed and mapped them.
  ::Window make_window(int x, int y, unsigned width, unsigned height, unsigned long rgb,
                       bool override_redirect) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = override_redirect ? True : False;
    attributes.background_pixel = rgb;
    attributes.event_mask = StructureNotifyMask;
    const ::Window window =
        XCreateWindow(display_, root(), x, y, width, height, 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    XStoreName(display_, window, "skydrift facts test");
    if (!override_redirect) {
      XSizeHints hints{};
      hints.flags = USPosition | USSize;
      hints.x = x;
      hints.y = y;
      hints.width = static_cast<int>(width);
      hints.height = static_cast<int>(height);
      XSetWMNormalHints(display_, window, &hints);
    }
    XMapWindow(display_, window);
    XSync(display_, False);
    eventually([&] {
      XWindowAttributes now{};
      XGetWindowAttributes(display_, window, &now);
      return now.map_state == IsViewable && (override_redirect || parent(window) != root());
    });
    return window;
  }

  ::Window parent(::Window window) const {
    ::Window root_return = None, parent_return = None;
    ::Window* children = nullptr;
    unsigned int count = 0;
    XQueryTree(display_, window, &root_return, &parent_return, &children, &count);
    if (children) XFree(children);
    return parent_return;
  }

  // Docks a 24 x 24 icon in the system tray; the icon is returned once the tray mapped it.
  ::Window dock_tray_icon(unsigned long rgb) {
    const ::Window owner = XGetSelectionOwner(display_, atom("_NET_SYSTEM_TRAY_S0"));
    if (owner == None) return None;
    XSetWindowAttributes attributes{};
    attributes.background_pixel = rgb;
    const ::Window icon = XCreateWindow(display_, root(), 0, 0, 24, 24, 0, CopyFromParent,
                                        InputOutput, CopyFromParent, CWBackPixel, &attributes);
    const long info[2] = {0, 1};  // XEmbed version 0, mapped
    XChangeProperty(display_, icon, atom("_XEMBED_INFO"), atom("_XEMBED_INFO"), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(info), 2);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = owner;
    event.xclient.message_type = atom("_NET_SYSTEM_TRAY_OPCODE");
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 0;  // SYSTEM_TRAY_REQUEST_DOCK
    event.xclient.data.l[2] = static_cast<long>(icon);
    XSendEvent(display_, owner, False, NoEventMask, &event);
    XSync(display_, False);
    eventually([&] {
      XWindowAttributes now{};
      XGetWindowAttributes(display_, icon, &now);
      return now.map_state == IsViewable;
    });
    return icon;
  }

  // The root's children bottom to top.
  std::vector<::Window> stacking() const {
    ::Window root_return = None, parent_return = None;
    ::Window* children = nullptr;
    unsigned int count = 0;
    XQueryTree(display_, root(), &root_return, &parent_return, &children, &count);
    std::vector<::Window> order(children, children + count);
    if (children) XFree(children);
    return order;
  }

 private:
  Display* display_;
};

}  // namespace skydrift::testing
