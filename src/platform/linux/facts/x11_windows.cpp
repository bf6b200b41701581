#include "platform/linux/facts/x11_windows.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <string_view>
#include <thread>

#include "platform/linux/facts/x_display.hpp"

namespace skydrift::linux_facts {

namespace {

constexpr int kStackWalkSteps = 512;
constexpr long kNetWmStateAdd = 1;
constexpr long kSourceApplication = 1;  // EWMH source indications
constexpr long kSourcePager = 2;        // a pager acts for the user
constexpr auto kFocusWait = std::chrono::milliseconds(500);

// The X error behind a failed step, else `otherwise` (the step failed without one).
std::string failure_text(const XConnection& x, std::string_view otherwise) {
  std::string text = x.last_error_text();
  return text.empty() ? std::string(otherwise) : text;
}

bool is_viewable(XConnection& x, ::Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(x.get(), window, &attributes) && !x.sync_failed() &&
         attributes.map_state == IsViewable;
}

bool is_override_redirect(XConnection& x, ::Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(x.get(), window, &attributes) && !x.sync_failed() &&
         attributes.override_redirect;
}

void send_root_message(XConnection& x, ::Window window, const char* type, long d0, long d1 = 0,
                       long d2 = 0, long d3 = 0) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = x.atom(type);
  event.xclient.format = 32;
  event.xclient.data.l[0] = d0;
  event.xclient.data.l[1] = d1;
  event.xclient.data.l[2] = d2;
  event.xclient.data.l[3] = d3;
  XSendEvent(x.get(), x.root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

bool has_focus(XConnection& x, ::Window window) {
  if (auto active = window_property(x, x.root(), "_NET_ACTIVE_WINDOW"); active == window) {
    return true;
  }
  ::Window focus = None;
  int revert = 0;
  XGetInputFocus(x.get(), &focus, &revert);
  if (x.sync_failed()) return false;
  // The focus may sit on a child of the window (GTK focuses its own child windows).
  for (int depth = 0; focus != None && focus != PointerRoot && depth < 64; ++depth) {
    if (focus == window) return true;
    ::Window root = None, parent = None;
    ::Window* children = nullptr;
    unsigned int count = 0;
    const Status status = XQueryTree(x.get(), focus, &root, &parent, &children, &count);
    if (children) XFree(children);
    if (!status || x.sync_failed()) return false;
    focus = parent;
  }
  return false;
}

bool is_dock(XConnection& x, ::Window client) {
  const auto types = atom_list(x, client, "_NET_WM_WINDOW_TYPE");
  return std::ranges::find(types, x.atom("_NET_WM_WINDOW_TYPE_DOCK")) != types.end();
}

// Every dock: the managed ones from the window manager's list; without any, override-redirect
// ones among the root's children.
std::vector<::Window> dock_windows(XConnection& x) {
  std::vector<::Window> docks;
  if (auto clients = long_property(x, x.root(), "_NET_CLIENT_LIST", XA_WINDOW)) {
    for (auto client : *clients) {
      if (is_dock(x, client)) docks.push_back(client);
    }
  }
  if (!docks.empty()) return docks;
  for (auto child : stacking_order(x)) {
    if (is_dock(x, child)) docks.push_back(child);
  }
  return docks;
}

bool contains(const Rect& outer, const Rect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y &&
         static_cast<std::int64_t>(inner.x) + inner.width <=
             static_cast<std::int64_t>(outer.x) + outer.width &&
         static_cast<std::int64_t>(inner.y) + inner.height <=
             static_cast<std::int64_t>(outer.y) + outer.height;
}

Rect united(const Rect& a, const Rect& b) {
  const std::int64_t left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  const std::int64_t right =
      std::max<std::int64_t>(std::int64_t{a.x} + a.width, std::int64_t{b.x} + b.width);
  const std::int64_t bottom =
      std::max<std::int64_t>(std::int64_t{a.y} + a.height, std::int64_t{b.y} + b.height);
  return Rect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
              static_cast<std::uint32_t>(right - left), static_cast<std::uint32_t>(bottom - top)};
}

// The embedded tray icons (windows carrying _XEMBED_INFO) below a window, a few levels deep.
void find_embedded(XConnection& x, ::Window window, int depth, std::vector<::Window>& found) {
  if (depth > 4) return;
  ::Window root = None, parent = None;
  ::Window* children = nullptr;
  unsigned int count = 0;
  const Status status = XQueryTree(x.get(), window, &root, &parent, &children, &count);
  std::vector<::Window> list;
  if (status && children) list.assign(children, children + count);
  if (children) XFree(children);
  if (x.sync_failed()) return;
  for (auto child : list) {
    if (long_property(x, child, "_XEMBED_INFO", x.atom("_XEMBED_INFO")) && is_viewable(x, child)) {
      found.push_back(child);
    } else {
      find_embedded(x, child, depth + 1, found);
    }
  }
}

struct Tray {
  std::optional<Rect> area;
  std::optional<::Window> dock;  // the dock client holding it
};

std::optional<::Window> tray_owner(XConnection& x) {
  const auto selection = fmt::format("_NET_SYSTEM_TRAY_S{}", x.screen());
  const ::Window owner = XGetSelectionOwner(x.get(), x.atom(selection.c_str()));
  if (x.sync_failed() || owner == None) return std::nullopt;
  return owner;
}

Tray find_tray(XConnection& x, const std::vector<::Window>& docks) {
  Tray tray;
  const auto owner = tray_owner(x);
  if (!owner) return tray;
  // A tray that draws in its owner window (stalonetray, a panel's tray applet) shows the
  // owner; one whose owner is only a hidden selection window (tint2) shows its icons.
  if (is_viewable(x, *owner)) {
    if (auto rect = root_rect(x, *owner); rect && rect->width > 1 && rect->height > 1) {
      tray.area = rect;
      const auto owner_top = top_level(x, *owner);
      for (auto dock : docks) {
        if (top_level(x, dock) == owner_top) tray.dock = dock;
      }
    }
  }
  if (!tray.area) {
    for (auto dock : docks) {
      std::vector<::Window> icons;
      find_embedded(x, dock, 0, icons);
      if (auto top = top_level(x, dock); top && *top != dock) find_embedded(x, *top, 0, icons);
      std::optional<Rect> area;
      for (auto icon : icons) {
        if (auto rect = root_rect(x, icon)) area = area ? united(*area, *rect) : *rect;
      }
      if (area) {
        tray.area = area;
        tray.dock = dock;
        break;
      }
    }
  }
  if (tray.area && !tray.dock) {
    for (auto dock : docks) {
      if (auto rect = root_rect(x, dock); rect && contains(*rect, *tray.area)) tray.dock = dock;
    }
  }
  return tray;
}

// The dock holding the tray, else the first dock there is. A single dock is the taskbar
// without asking further (this runs on every shell event during a show).
std::optional<::Window> taskbar_client(XConnection& x) {
  const auto docks = dock_windows(x);
  if (docks.empty()) return std::nullopt;
  if (docks.size() == 1) return docks.front();
  if (auto tray = find_tray(x, docks); tray.dock) return tray.dock;
  return docks.front();
}

struct Stacking {
  std::optional<::Window> ours;     // our top-level window
  std::optional<::Window> taskbar;  // the taskbar's top-level window
  bool taskbar_above = false;
};

Stacking walk(XConnection& x, ::Window window) {
  Stacking result;
  result.ours = top_level(x, window);
  const auto client = taskbar_client(x);
  if (client) result.taskbar = top_level(x, *client);
  if (!result.ours || !result.taskbar) return result;
  const auto order = stacking_order(x);
  const auto at = std::ranges::find(order, *result.ours);
  if (at == order.end()) return result;
  int steps = 0;
  for (auto above = at + 1; above != order.end() && steps < kStackWalkSteps; ++above, ++steps) {
    if (*above == *result.taskbar) {
      result.taskbar_above = true;
      break;
    }
  }
  return result;
}

}  // namespace

std::optional<Rect> window_rect(NativeWindow window) {
  XConnection x;
  if (!x.ok()) return std::nullopt;
  const auto top = top_level(x, window);
  if (!top) return std::nullopt;
  return root_rect(x, *top);
}

std::optional<Rect> client_rect_on_screen(NativeWindow window) {
  XConnection x;
  if (!x.ok() || window == None) return std::nullopt;
  return root_rect(x, window);
}

std::expected<void, std::string> set_client_rect(NativeWindow window, Rect rect) {
  XConnection x;
  if (!x.ok()) return std::unexpected("XOpenDisplay: cannot open the display");
  const auto top = top_level(x, window);
  const auto frame = top ? root_rect(x, *top) : std::nullopt;
  if (!frame) return std::unexpected(failure_text(x, "the window is not on the screen"));
  const auto client = root_rect(x, window);
  if (!client) return std::unexpected(failure_text(x, "the window is not on the screen"));
  // A window manager puts the frame's corner where the client asks (north-west gravity), so
  // the request carries the frame's offset; the size is the client's own.
  const std::int64_t frame_x = std::int64_t{rect.x} + (frame->x - client->x);
  const std::int64_t frame_y = std::int64_t{rect.y} + (frame->y - client->y);
  const bool framed = *top != window;
  XSizeHints hints{};
  long supplied = 0;
  XGetWMNormalHints(x.get(), window, &hints, &supplied);
  x.sync_failed();
  hints.flags |= USPosition | USSize | PWinGravity;
  hints.win_gravity = NorthWestGravity;
  XSetWMNormalHints(x.get(), window, &hints);
  const int target_x = static_cast<int>(framed ? frame_x : rect.x);
  const int target_y = static_cast<int>(framed ? frame_y : rect.y);
  XMoveResizeWindow(x.get(), window, target_x, target_y, std::max(rect.width, 1u),
                    std::max(rect.height, 1u));
  if (x.sync_failed()) return std::unexpected(failure_text(x, "XMoveResizeWindow failed"));
  return {};
}

bool bring_to_front(NativeWindow window, std::uint32_t user_time) {
  XConnection x;
  if (!x.ok() || window == None) return false;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(x.get(), window, &attributes) || x.sync_failed()) return false;
  const bool managed = !attributes.override_redirect;
  if (managed) {
    // Stays above the others (topmost), then asks to be the active window.
    // Atoms are 29-bit ids: a long holds them.
    send_root_message(x, window, "_NET_WM_STATE", kNetWmStateAdd,
                      static_cast<long>(x.atom("_NET_WM_STATE_ABOVE")), 0, kSourcePager);
    XMapRaised(x.get(), window);
    if (user_time != 0) {
      // The user's own action, at its time: focus-stealing prevention weighs it against the
      // focused window's last use and lets it through.
      send_root_message(x, window, "_NET_ACTIVE_WINDOW", kSourceApplication, long{user_time});
    } else {
      // No action to name (a second launch): asked as a pager would, for the user.
      send_root_message(x, window, "_NET_ACTIVE_WINDOW", kSourcePager, CurrentTime);
    }
  } else {
    XMapRaised(x.get(), window);
  }
  x.sync_failed();
  const auto deadline = std::chrono::steady_clock::now() + kFocusWait;
  while (true) {
    if (!managed && is_viewable(x, window)) {
      XSetInputFocus(x.get(), window, RevertToParent, CurrentTime);
      x.sync_failed();
    }
    if (has_focus(x, window)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void make_tool_window(NativeWindow window) {
  XConnection x;
  if (!x.ok() || window == None) return;
  const Atom skip_taskbar = x.atom("_NET_WM_STATE_SKIP_TASKBAR");
  const Atom skip_pager = x.atom("_NET_WM_STATE_SKIP_PAGER");
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(x.get(), window, &attributes) || x.sync_failed()) return;
  // The property counts for a window not yet mapped; a mapped one asks the window manager.
  auto states = atom_list(x, window, "_NET_WM_STATE");
  for (Atom state : {skip_taskbar, skip_pager}) {
    if (std::ranges::find(states, state) == states.end()) states.push_back(state);
  }
  std::vector<long> data(states.begin(), states.end());
  XChangeProperty(x.get(), window, x.atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()),
                  static_cast<int>(data.size()));
  if (attributes.map_state != IsUnmapped && !attributes.override_redirect) {
    send_root_message(x, window, "_NET_WM_STATE", kNetWmStateAdd, static_cast<long>(skip_taskbar),
                      static_cast<long>(skip_pager), kSourcePager);
  }
  x.sync_failed();
}

std::optional<Rect> tray_area_rect() {
  XConnection x;
  if (!x.ok()) return std::nullopt;
  auto area = find_tray(x, dock_windows(x)).area;
  if (!area || area->width == 0 || area->height == 0) return std::nullopt;
  return area;
}

std::optional<std::uint32_t> tray_icon_size() {
  XConnection x;
  if (!x.ok()) return std::nullopt;
  const auto owner = tray_owner(x);
  if (!owner) return std::nullopt;
  const auto size = long_property(x, *owner, "_NET_SYSTEM_TRAY_ICON_SIZE", XA_CARDINAL);
  if (!size || size->empty() || size->front() == 0 || size->front() > 1024) return std::nullopt;
  return static_cast<std::uint32_t>(size->front());
}

std::optional<NativeWindow> taskbar_window() {
  XConnection x;
  if (!x.ok()) return std::nullopt;
  const auto client = taskbar_client(x);
  if (!client) return std::nullopt;
  return top_level(x, *client);
}

bool taskbar_above(NativeWindow window) {
  XConnection x;
  if (!x.ok()) return false;
  return walk(x, window).taskbar_above;
}

bool put_back_over_taskbar(NativeWindow window) {
  XConnection x;
  if (!x.ok()) return false;
  const auto stacking = walk(x, window);
  if (!stacking.taskbar_above) return false;
  if (is_override_redirect(x, *stacking.ours)) {
    // Outside the window manager's reach: restack directly, right above the taskbar.
    XWindowChanges changes{};
    changes.sibling = *stacking.taskbar;
    changes.stack_mode = Above;
    XConfigureWindow(x.get(), *stacking.ours, CWSibling | CWStackMode, &changes);
  } else {
    const auto client = taskbar_client(x);
    send_root_message(x, window, "_NET_RESTACK_WINDOW", kSourcePager,
                      static_cast<long>(client.value_or(None)), Above);
  }
  x.sync_failed();
  return true;
}

}  // namespace skydrift::linux_facts
