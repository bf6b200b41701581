/*
 * Reads how a window is set up on X11 and turns it into extended-style bits, and finds out which
 * window, if any, acts as the compositing manager. Each public query opens its own connection for
 * the one call and keeps nothing afterwards. Both queries meet in the manager's selection: its
 * owner supplies the name in the compositor text and also decides whether a 32-bit window counts
 * as layered.
 */
#include "platform/linux/facts/ex_style.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <fmt/format.h>

#include <algorithm>
#include <fstream>

#include "platform/linux/facts/x_display.hpp"
#include "platform/system_facts.hpp"

namespace skydrift::linux_facts {

namespace {

// A window whose input shape was never set still reports its default rectangle, so a count of 0
// means clicks pass through. The count also stays 0 when the request fails, hence the error check
// first.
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
  // The input field holds a meaningful value only when InputHint is set in the flags.
  const bool refused = (hints->flags & InputHint) != 0 && hints->input == False;
  XFree(hints);
  return refused;
}

std::string selection_name(XConnection& x) {
  return fmt::format("_NET_WM_CM_S{}", x.screen());
}

::Window owner_of(XConnection& x, const std::string& selection) {
  const ::Window owner = XGetSelectionOwner(x.get(), x.atom(selection.c_str()));
  return x.sync_failed() ? None : owner;
}

std::string window_name(XConnection& x, ::Window window) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string name;
  // The length is in 32-bit units, so 256 reads at most 1024 bytes; a longer name is cut.
  if (XGetWindowProperty(x.get(), window, x.atom("_NET_WM_NAME"), 0, 256, False,
                         x.atom("UTF8_STRING"), &type, &format, &count, &after, &data) == Success &&
      data && format == 8) {
    name.assign(reinterpret_cast<const char*>(data), count);
  }
  if (data) XFree(data);
  if (name.empty()) {
    char* plain = nullptr;
    if (XFetchName(x.get(), window, &plain) && plain) name = plain;
    if (plain) XFree(plain);
  }
  if (name.empty()) {
    // A manager that names no window: its process, when it tells its id.
    if (const auto pid = long_property(x, window, "_NET_WM_PID", XA_CARDINAL);
        pid && !pid->empty()) {
      std::ifstream comm(fmt::format("/proc/{}/comm", pid->front()));
      std::getline(comm, name);
    }
  }
  (void)x.sync_failed();
  return name;
}

}  // namespace

std::optional<CompositorOwner> compositor_owner() {
  XConnection x;
  if (!x.ok()) return std::nullopt;
  CompositorOwner owner{selection_name(x), std::nullopt};
  // The name stays absent without an owner, while an owner that gives no name yields an empty
  // string; compositor_text words the two differently.
  if (const ::Window w = owner_of(x, owner.selection); w != None) owner.name = window_name(x, w);
  return owner;
}

std::string compositor_text(const std::optional<CompositorOwner>& owner) {
  if (!owner) return "unknown (no X display)";
  if (!owner->name)
    return fmt::format("none (no owner of {}): nothing blends the window with the desktop",
                       owner->selection);
  return fmt::format("{} (the owner of {})",
                     owner->name->empty() ? "a nameless window" : *owner->name, owner->selection);
}

std::uint32_t ex_style(NativeWindow window) {
  XConnection x;
  if (!x.ok() || window == None) return 0;
  XWindowAttributes attributes{};
  // A window that is already gone ends here with 0, before the other reads.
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
  // Clicks pass through only if the frame lets them through too; a window without a separate frame
  // is judged by its own shape alone.
  if (input_shape_empty(x, window) &&
      (!frame || *frame == window || input_shape_empty(x, *frame))) {
    style |= kExTransparent;
  }
  // An ARGB visual alone blends nothing: a compositing manager must draw it over the desktop.
  if (attributes.depth == 32 && owner_of(x, selection_name(x)) != None) style |= kExLayered;
  return style;
}

}  // namespace skydrift::linux_facts
