/*
 * Asks the X server about windows, and changes them, over one Xlib connection that the constructor
 * opens and the destructor closes. Check ok() before any other call, since they use the connection
 * without testing it. Queries wait for the server's reply, changes are flushed at once, and the
 * take_ methods pick single events off the connection's queue without waiting.
 */
#include "x_looks.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

#include "../support/x_window.hpp"

namespace skydrift::show_e2e {

namespace {

::Window xid(std::uint64_t window) {
  return static_cast<::Window>(window);
}

}  // namespace

XLook::XLook() : display_(XOpenDisplay(nullptr)) {}

XLook::~XLook() {
  if (display_) XCloseDisplay(display_);
}

std::optional<XLook::Facts> XLook::facts(std::uint64_t window) {
  return skydrift::testing::x_window_facts(display_, xid(window));
}

std::vector<std::uint64_t> XLook::stacking() {
  const auto order = skydrift::testing::x_stacking(display_);
  return {order.begin(), order.end()};
}

// Climbs from parent to parent until the next one is the root. With a client inside a window
// manager's frame, the first pass moves to the frame and the second returns it. A failed query, or
// 64 levels without reaching the root, gives nothing.
std::optional<std::uint64_t> XLook::top_level(std::uint64_t window) {
  ::Window at = xid(window);
  for (int depth = 0; depth < 64; ++depth) {
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, at, &root, &parent, &children, &count)) return std::nullopt;
    if (children) XFree(children);
    if (parent == root || parent == 0) return at;
    at = parent;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> XLook::dock() {
  const Atom type = XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False);
  const Atom dock = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DOCK", False);
  const Atom clients = XInternAtom(display_, "_NET_CLIENT_LIST", False);
  Atom actual = 0;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<::Window> list;
  // The length counts 32-bit units, so at most 4096 windows are read. Xlib hands format 32 items
  // over as longs, which is why the data can be read as an array of Window.
  if (XGetWindowProperty(display_, DefaultRootWindow(display_), clients, 0, 4096, False, XA_WINDOW,
                         &actual, &format, &items, &after, &data) == Success &&
      data) {
    const auto* windows = reinterpret_cast<const ::Window*>(data);
    list.assign(windows, windows + items);
    XFree(data);
  }
  for (::Window window : list) {
    data = nullptr;
    if (XGetWindowProperty(display_, window, type, 0, 16, False, XA_ATOM, &actual, &format, &items,
                           &after, &data) != Success ||
        !data) {
      continue;
    }
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    const bool is_dock = std::find(atoms, atoms + items, dock) != atoms + items;
    XFree(data);
    if (is_dock) return window;
  }
  return std::nullopt;
}

// The order runs bottom to top, so the later position is the higher one. A window missing from the
// list gives false, so false alone does not prove the reverse order.
bool XLook::above(std::uint64_t upper, std::uint64_t lower) {
  const auto order = stacking();
  const auto up = std::find(order.begin(), order.end(), upper);
  const auto low = std::find(order.begin(), order.end(), lower);
  return up != order.end() && low != order.end() && up > low;
}

std::uint64_t XLook::focus() {
  ::Window focus = 0;
  int revert = 0;
  // The server may also answer with None (0) or PointerRoot (1), which are no window ids.
  XGetInputFocus(display_, &focus, &revert);
  return focus;
}

std::uint64_t XLook::make_click_target(Rect rect) {
  return skydrift::testing::make_x_click_target(display_, rect);
}

bool XLook::take_button_press(std::uint64_t window, int* x, int* y) {
  XEvent event;
  // Removes one matching press; others stay queued for later calls. Without a press, x and y keep
  // their values; with one, they are relative to the root.
  if (XCheckTypedWindowEvent(display_, xid(window), ButtonPress, &event) != True) return false;
  if (x) *x = event.xbutton.x_root;
  if (y) *y = event.xbutton.y_root;
  return true;
}

bool XLook::take_map_notify(std::uint64_t window) {
  XEvent event;
  return XCheckTypedWindowEvent(display_, xid(window), MapNotify, &event) == True;
}

void XLook::raise(std::uint64_t window) {
  XRaiseWindow(display_, xid(window));
  // Xlib buffers requests; without the flush this one could sit there until a later call sends it.
  XFlush(display_);
}

void XLook::put_below(std::uint64_t window, std::uint64_t sibling) {
  XWindowChanges changes{};
  changes.sibling = xid(sibling);
  changes.stack_mode = Below;
  XConfigureWindow(display_, xid(window), CWSibling | CWStackMode, &changes);
  XFlush(display_);
}

void XLook::notify_stacking_changed() {
  // Appending nothing keeps the list as it is and still tells everyone who watches it.
  const unsigned long none[1] = {0};
  // The type and format must match the existing property, or the server refuses to append.
  XChangeProperty(display_, DefaultRootWindow(display_),
                  XInternAtom(display_, "_NET_CLIENT_LIST_STACKING", False), XA_WINDOW, 32,
                  PropModeAppend, reinterpret_cast<const unsigned char*>(none), 0);
  XFlush(display_);
}

void XLook::destroy(std::uint64_t window) {
  XDestroyWindow(display_, xid(window));
  XFlush(display_);
}

void XLook::sync() {
  // Returns once the server has handled all earlier requests; False keeps the queued events for
  // the take_ methods.
  XSync(display_, False);
}

}  // namespace skydrift::show_e2e
