// X windows as a test sees them on a connection of its own: a window's place and kind, the
// stacking of the root's children, and a plain window to click on.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/types.hpp"
#include "x_window_facts.hpp"

namespace skydrift::testing {

inline std::optional<XWindowFacts> x_window_facts(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes)) return std::nullopt;
  XWindowFacts facts;
  Window child = 0;
  int x = 0;
  int y = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  facts.rect = Rect{x, y, static_cast<std::uint32_t>(attributes.width),
                    static_cast<std::uint32_t>(attributes.height)};
  facts.depth = attributes.depth;
  facts.override_redirect = attributes.override_redirect;
  facts.viewable = attributes.map_state == IsViewable;
  int count = 0;
  int ordering = 0;
  XRectangle* rectangles = XShapeGetRectangles(display, window, ShapeInput, &count, &ordering);
  facts.input_rectangles = count;
  if (rectangles) XFree(rectangles);
  return facts;
}

// The root's children, bottom to top.
inline std::vector<Window> x_stacking(Display* display) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<Window> order;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    order.assign(children, children + count);
    if (children) XFree(children);
  }
  return order;
}

// A plain managed window at `rect` that takes button presses, mapped and flushed: something to
// click under a window that should let clicks through.
inline Window make_x_click_target(Display* display, Rect rect) {
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), rect.x, rect.y, rect.width,
                          rect.height, 0, 0, WhitePixel(display, DefaultScreen(display)));
  XSizeHints hints{};
  hints.flags = PPosition | USPosition;
  hints.x = rect.x;
  hints.y = rect.y;
  XSetWMNormalHints(display, window, &hints);
  XSelectInput(display, window, ButtonPressMask | StructureNotifyMask);
  XMapWindow(display, window);
  XFlush(display);
  return window;
}

}  // namespace skydrift::testing
