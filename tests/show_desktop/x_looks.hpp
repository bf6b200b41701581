// The X server's view of windows, on a connection of the test's own: geometry, flags, input
// shape, the stacking order of the root's children, the dock, and a plain window to click.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "../support/x_window_facts.hpp"
#include "platform/types.hpp"

struct _XDisplay;  // Xlib's Display

namespace skydrift::show_e2e {

// An Xlib connection; `id` values are X window ids.
class XLook {
 public:
  XLook();
  ~XLook();
  XLook(const XLook&) = delete;
  XLook& operator=(const XLook&) = delete;
  bool ok() const { return display_ != nullptr; }

  using Facts = skydrift::testing::XWindowFacts;
  std::optional<Facts> facts(std::uint64_t window);
  // The root's children, bottom to top.
  std::vector<std::uint64_t> stacking();
  // The root's child that holds `window` (the window itself for a child of the root).
  std::optional<std::uint64_t> top_level(std::uint64_t window);
  // The client window whose _NET_WM_WINDOW_TYPE is the dock (tint2).
  std::optional<std::uint64_t> dock();
  // Whether `upper` lies above `lower` in the root's stacking (both root children).
  bool above(std::uint64_t upper, std::uint64_t lower);
  // The window that has the input focus.
  std::uint64_t focus();

  // A plain managed window at `rect` that listens for button presses; mapped.
  std::uint64_t make_click_target(Rect rect);
  // Whether a button press reached `window` (takes it off the queue).
  bool take_button_press(std::uint64_t window, int* x = nullptr, int* y = nullptr);
  bool take_map_notify(std::uint64_t window);
  void raise(std::uint64_t window);
  // Restacks `window` right below `sibling` (both root children), as a client of its own.
  void put_below(std::uint64_t window, std::uint64_t sibling);
  // The window manager's notice that the stacking changed (the root's stacking list touched,
  // its value kept).
  void notify_stacking_changed();
  void destroy(std::uint64_t window);
  void sync();

 private:
  ::_XDisplay* display_ = nullptr;
};

}  // namespace skydrift::show_e2e
