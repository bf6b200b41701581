#include "x_looks.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <algorithm>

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
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display_, xid(window), &attributes)) return std::nullopt;
  Facts facts;
  ::Window child = 0;
  int x = 0;
  int y = 0;
  XTranslateCoordinates(display_, xid(window), DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  facts.rect = Rect{x, y, static_cast<std::uint32_t>(attributes.width),
                    static_cast<std::uint32_t>(attributes.height)};
  facts.depth = attributes.depth;
  facts.override_redirect = attributes.override_redirect;
  facts.viewable = attributes.map_state == IsViewable;
  int count = 0;
  int ordering = 0;
  XRectangle* rectangles =
      XShapeGetRectangles(display_, xid(window), ShapeInput, &count, &ordering);
  facts.input_rectangles = count;
  if (rectangles) XFree(rectangles);
  return facts;
}

std::vector<std::uint64_t> XLook::stacking() {
  ::Window root = 0;
  ::Window parent = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  std::vector<std::uint64_t> order;
  if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
    order.assign(children, children + count);
    if (children) XFree(children);
  }
  return order;
}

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
  if (XGetWindowProperty(display_, DefaultRootWindow(display_), clients, 0, 4096, False, XA_WINDOW,
                         &actual, &format, &items, &after, &data) == Success &&
      data) {
    const auto* windows = static_cast<const ::Window*>(static_cast<const void*>(data));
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
    const auto* atoms = static_cast<const Atom*>(static_cast<const void*>(data));
    const bool is_dock = std::find(atoms, atoms + items, dock) != atoms + items;
    XFree(data);
    if (is_dock) return window;
  }
  return std::nullopt;
}

bool XLook::above(std::uint64_t upper, std::uint64_t lower) {
  const auto order = stacking();
  const auto up = std::find(order.begin(), order.end(), upper);
  const auto low = std::find(order.begin(), order.end(), lower);
  return up != order.end() && low != order.end() && up > low;
}

std::uint64_t XLook::focus() {
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  return focus;
}

std::uint64_t XLook::make_click_target(Rect rect) {
  const ::Window window =
      XCreateSimpleWindow(display_, DefaultRootWindow(display_), rect.x, rect.y, rect.width,
                          rect.height, 0, 0, WhitePixel(display_, DefaultScreen(display_)));
  XSizeHints hints{};
  hints.flags = PPosition | USPosition;
  hints.x = rect.x;
  hints.y = rect.y;
  XSetWMNormalHints(display_, window, &hints);
  XSelectInput(display_, window, ButtonPressMask | StructureNotifyMask);
  XMapWindow(display_, window);
  XFlush(display_);
  return window;
}

bool XLook::take_button_press(std::uint64_t window, int* x, int* y) {
  XEvent event;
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
  XFlush(display_);
}

void XLook::destroy(std::uint64_t window) {
  XDestroyWindow(display_, xid(window));
  XFlush(display_);
}

void XLook::sync() {
  XSync(display_, False);
}

}  // namespace skydrift::show_e2e
