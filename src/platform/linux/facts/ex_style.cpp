#include "platform/linux/facts/ex_style.hpp"

#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <algorithm>

#include "platform/linux/facts/x_display.hpp"
#include "platform/system_facts.hpp"

namespace skydrift::linux_facts {

namespace {

bool input_shape_empty(XConnection& x, ::Window window) {
  int count = 0;
  int ordering = 0;
  XRectangle* rectangles = XShapeGetRectangles(x.get(), window, ShapeInput, &count, &ordering);
  if (rectangles) XFree(rectangles);
  return !x.sync_failed() && count == 0;
}

bool takes_no_focus(XConnection& x, ::Window window) {
  XWMHints* hints = XGetWMHints(x.get(), window);
  if (!hints) return false;
  const bool refused = (hints->flags & InputHint) != 0 && hints->input == False;
  XFree(hints);
  return refused;
}

}  // namespace

std::uint32_t ex_style(NativeWindow window) {
  XConnection x;
  if (!x.ok() || window == None) return 0;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(x.get(), window, &attributes) || x.sync_failed()) return 0;
  const auto states = atom_list(x, window, "_NET_WM_STATE");
  const auto has = [&states](Atom state) {
    return std::ranges::find(states, state) != states.end();
  };

  std::uint32_t style = 0;
  if (attributes.override_redirect || has(x.atom("_NET_WM_STATE_ABOVE"))) style |= kExTopmost;
  if (has(x.atom("_NET_WM_STATE_SKIP_TASKBAR"))) style |= kExToolWindow;
  if (takes_no_focus(x, window)) style |= kExNoActivate;
  const auto frame = top_level(x, window);
  if (input_shape_empty(x, window) &&
      (!frame || *frame == window || input_shape_empty(x, *frame))) {
    style |= kExTransparent;
  }
  if (attributes.depth == 32) style |= kExLayered;
  return style;
}

}  // namespace skydrift::linux_facts
