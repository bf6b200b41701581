/*
 * Puts real windows on a running desktop and compares what the system facts say about them with
 * what the X server reports. Windows are made and changed on a TestDisplay connection, while the
 * facts object is asked about them by window id. A change therefore has to reach the server before
 * the question is put, which is why XSync comes between the two. Where the window manager or the
 * tray acts in its own time, the checks poll through eventually() instead. The expectations lean
 * on the desktop they run in: a window manager that frames windows, xcompmgr, and a taskbar with a
 * system tray.
 */
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
// clang-format on

#include <algorithm>

#include "platform/linux/facts/linux_system_facts.hpp"
#include "platform/linux/facts/x11_windows.hpp"
#include "platform/linux/facts/x_display.hpp"
#include "test_windows.hpp"

namespace skydrift {
namespace {

using testing::eventually;
using testing::TestDisplay;

constexpr std::uint32_t kTaskbarHeight = 40;  // scripts/desktop's tint2

// Opens a connection just for this answer and closes it on return, so callers need no display of
// their own.
std::uint32_t screen_height() {
  TestDisplay x;
  return static_cast<std::uint32_t>(DisplayHeight(x.get(), DefaultScreen(x.get())));
}

// Touching edges count as inside: with an outer width of 100 from x 0, an inner x of 76 and width
// of 24 ends at 100 and passes. The sums are made in 64 bits so that a large width cannot wrap
// round and look small.
bool inside(const Rect& outer, const Rect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y &&
         inner.x + static_cast<std::int64_t>(inner.width) <= outer.x + std::int64_t{outer.width} &&
         inner.y + static_cast<std::int64_t>(inner.height) <= outer.y + std::int64_t{outer.height};
}

// Counts from the bottom of the stack. The result is -1 for a window that is not a direct child of
// the root, such as a client inside its frame.
std::ptrdiff_t position(const std::vector<::Window>& order, ::Window window) {
  const auto at = std::ranges::find(order, window);
  return at == order.end() ? -1 : at - order.begin();
}

// The X server's time now, as an event of the user's would carry it.
std::uint32_t server_time(TestDisplay& x, ::Window window) {
  // The mask has to be selected before the property changes, or no event is sent and the wait
  // below never ends. XSelectInput replaces this connection's earlier mask for the window, so
  // StructureNotifyMask is named again to keep it.
  XSelectInput(x.get(), window, StructureNotifyMask | PropertyChangeMask);
  const long value = 1;
  // The value does not matter: replacing a property raises PropertyNotify even when the content
  // stays the same.
  XChangeProperty(x.get(), window, x.atom("SKYDRIFT_TEST_TIME"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&value), 1);
  XEvent event{};
  // Blocks until the event arrives, and sends the buffered requests first. Events of other kinds
  // stay in the queue.
  XWindowEvent(x.get(), window, PropertyChangeMask, &event);
  return static_cast<std::uint32_t>(event.xproperty.time);
}

TEST(WindowFacts, XErrorsAreTheServersOwn) {
  linux_facts::XConnection x;
  ASSERT_TRUE(x.ok());
  // Xlib buffers this request and it has no reply, so the error only shows after the round trip
  // made by sync_failed().
  XFreePixmap(x.get(), 0x7ffffff);  // no such pixmap
  ASSERT_TRUE(x.sync_failed());
  EXPECT_EQ(x.last_error(), BadPixmap);
  EXPECT_EQ(x.last_error_text(), "X_FreePixmap: BadPixmap (invalid Pixmap parameter)");
  // Nothing has failed since the last call, so this one also clears the code and text. Both must
  // be read before sync_failed() is called again.
  EXPECT_FALSE(x.sync_failed());
  EXPECT_EQ(x.last_error(), 0);
  EXPECT_EQ(x.last_error_text(), "");

  // A window that is gone: the failed request is named as the server named it.
  TestDisplay display;
  const ::Window window = display.make_window(100, 100, 300, 200, 0x808080, false);
  XDestroyWindow(display.get(), window);
  // The server must have destroyed the window before the facts ask about it, or the placing could
  // still succeed.
  XSync(display.get(), False);
  auto facts = make_linux_system_facts();
  const auto placed = facts->set_client_rect(window, Rect{10, 10, 100, 100});
  ASSERT_FALSE(placed.has_value());
  // The text names the request that failed, so a change in which request set_client_rect() has
  // fail first changes this expectation.
  EXPECT_EQ(placed.error(), "X_QueryTree: BadWindow (invalid Window parameter)");
}

TEST(WindowFacts, RectanglesOfAFramedWindowAndClientExactPlacing) {
  auto facts = make_linux_system_facts();
  TestDisplay x;
  const ::Window window = x.make_window(100, 100, 300, 200, 0x808080, false);
  // make_window() returns the window even when its wait runs out, so framing is confirmed here.
  // Without a frame the two rectangles would not differ and the checks below would say nothing.
  ASSERT_NE(x.parent(window), x.root()) << "the window manager did not frame the window";

  const auto client = facts->client_rect_on_screen(window);
  const auto outer = facts->window_rect(window);
  ASSERT_TRUE(client && outer);
  EXPECT_EQ(client->width, 300u);
  EXPECT_EQ(client->height, 200u);
  EXPECT_TRUE(inside(*outer, *client));
  EXPECT_GT(outer->height, client->height) << "openbox's frame has a title bar";

  // The target is meant for the client area, not the frame, so the frame's title bar ends up above
  // y 260.
  const Rect target{420, 260, 360, 240};
  ASSERT_TRUE(facts->set_client_rect(window, target));
  EXPECT_TRUE(eventually([&] { return facts->client_rect_on_screen(window) == target; }))
      << "the client area is not where it was asked to be";
  // Guards against adding the frame's offset on each call: with a title bar of 20 pixels, such a
  // drift would put the client at y 280 instead of 260.
  ASSERT_TRUE(facts->set_client_rect(window, target));  // twice in a row changes nothing
  EXPECT_TRUE(eventually([&] { return facts->client_rect_on_screen(window) == target; }));
}

TEST(WindowFacts, OverrideRedirectWindowIsItsOwnFrame) {
  auto facts = make_linux_system_facts();
  TestDisplay x;
  const ::Window window = x.make_window(30, 40, 50, 60, 0x00ff00, true);
  // With no frame around it, the window sits exactly where it was created, and both rectangles are
  // the same.
  const Rect expected{30, 40, 50, 60};
  EXPECT_EQ(facts->window_rect(window), expected);
  EXPECT_EQ(facts->client_rect_on_screen(window), expected);
  ASSERT_TRUE(facts->set_client_rect(window, Rect{5, 6, 70, 80}));
  EXPECT_TRUE(eventually([&] { return facts->window_rect(window) == Rect{5, 6, 70, 80}; }));
}

TEST(WindowFacts, GoneWindowsGiveNothing) {
  auto facts = make_linux_system_facts();
  TestDisplay x;
  const ::Window window = x.make_window(10, 10, 20, 20, 0, true);
  XDestroyWindow(x.get(), window);
  XSync(x.get(), False);
  // Three ways to be gone: an id that was valid until just now, the null id, and an id that no
  // window was given.
  for (NativeWindow gone : {NativeWindow{window}, NativeWindow{0}, NativeWindow{0x7ffffff}}) {
    EXPECT_FALSE(facts->window_rect(gone)) << gone;
    EXPECT_FALSE(facts->client_rect_on_screen(gone)) << gone;
    EXPECT_FALSE(facts->set_client_rect(gone, Rect{0, 0, 10, 10})) << gone;
    EXPECT_FALSE(facts->taskbar_above(gone)) << gone;
    EXPECT_FALSE(facts->put_back_over_taskbar(gone)) << gone;
    EXPECT_FALSE(facts->bring_to_front(gone, 0)) << gone;
    // Zero is also the answer for a plain window, so the style alone cannot tell a gone window
    // from an ordinary one.
    EXPECT_EQ(facts->ex_style(gone), 0u) << gone;
    facts->make_tool_window(gone);  // nothing happens, nothing breaks
  }
}

TEST(WindowFacts, BringToFrontGrantsFocusAndStaysAbove) {
  auto facts = make_linux_system_facts();
  TestDisplay x;
  const ::Window first = x.make_window(100, 100, 200, 150, 0x202020, false);
  const ::Window second = x.make_window(150, 150, 200, 150, 0x404040, false);
  EXPECT_TRUE(facts->bring_to_front(first, 0)) << "without a user time";
  // Reads up to 64 state atoms straight from the server. A window without the property leaves data
  // null and gives an empty list.
  const auto states = [&](::Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<Atom> atoms;
    XGetWindowProperty(x.get(), window, x.atom("_NET_WM_STATE"), 0, 64, False, XA_ATOM, &type,
                       &format, &count, &after, &data);
    if (data) {
      // Xlib hands back format 32 items as longs, eight bytes each on 64-bit Linux, so reading
      // them as 32-bit values would split each atom in two.
      const auto* values = reinterpret_cast<const unsigned long*>(data);
      atoms.assign(values, values + count);
      XFree(data);
    }
    return atoms;
  };
  // Counting, rather than searching, also fails when the state is listed twice.
  EXPECT_TRUE(eventually(
      [&] { return std::ranges::count(states(first), x.atom("_NET_WM_STATE_ABOVE")) == 1; }));
  EXPECT_TRUE(facts->bring_to_front(second, server_time(x, second))) << "with a user's time";

  facts->make_tool_window(second);
  EXPECT_TRUE(eventually([&] {
    const auto now = states(second);
    return std::ranges::count(now, x.atom("_NET_WM_STATE_SKIP_TASKBAR")) == 1 &&
           std::ranges::count(now, x.atom("_NET_WM_STATE_SKIP_PAGER")) == 1;
  })) << "the window manager did not take the tool-window states";
  facts->make_tool_window(second);  // again: each state still once
  EXPECT_TRUE(eventually([&] {
    const auto now = states(second);
    return std::ranges::count(now, x.atom("_NET_WM_STATE_SKIP_TASKBAR")) == 1;
  }));
}

TEST(WindowFacts, ToolWindowStyleBeforeMapping) {
  auto facts = make_linux_system_facts();
  TestDisplay x;
  // Created but never mapped, so no window manager has taken charge of it and the states have to
  // be in the property already.
  const ::Window window = XCreateSimpleWindow(x.get(), x.root(), 0, 0, 10, 10, 0, 0, 0);
  XSync(x.get(), False);
  facts->make_tool_window(window);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Read once without polling: the property must have reached the server by the time
  // make_tool_window() returns.
  XGetWindowProperty(x.get(), window, x.atom("_NET_WM_STATE"), 0, 64, False, XA_ATOM, &type,
                     &format, &count, &after, &data);
  ASSERT_NE(data, nullptr);
  const auto* values = reinterpret_cast<const unsigned long*>(data);
  std::vector<Atom> atoms(values, values + count);
  XFree(data);
  EXPECT_EQ(std::ranges::count(atoms, x.atom("_NET_WM_STATE_SKIP_TASKBAR")), 1);
  EXPECT_EQ(std::ranges::count(atoms, x.atom("_NET_WM_STATE_SKIP_PAGER")), 1);
}

TEST(WindowFacts, ExStyleBitsComeFromTheWindowsFacts) {
  auto facts = make_linux_system_facts();
  TestDisplay x;
  EXPECT_EQ(facts->ex_style(x.make_window(10, 10, 40, 30, 0, false)), 0u) << "a plain window";

  const ::Window window = x.make_window(60, 10, 40, 30, 0, true);
  EXPECT_EQ(facts->ex_style(window), kExTopmost) << "override-redirect";
  facts->make_tool_window(window);
  EXPECT_EQ(facts->ex_style(window), kExTopmost | kExToolWindow);
  // Two independent facts follow: an input hint of False says the window does not want the
  // keyboard focus, and an input shape of zero rectangles lets pointer events fall through. They
  // give kExNoActivate and kExTransparent, while the earlier bits stay.
  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = False;
  XSetWMHints(x.get(), window, &hints);
  XShapeCombineRectangles(x.get(), window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
  XSync(x.get(), False);
  EXPECT_EQ(facts->ex_style(window), kExTopmost | kExToolWindow | kExNoActivate | kExTransparent);
}

TEST(WindowFacts, AnArgbWindowIsLayeredWhenACompositorBlendsIt) {
  auto facts = make_linux_system_facts();
  TestDisplay x;
  // The virtual desktop runs xcompmgr, which owns the compositing manager's selection.
  EXPECT_EQ(facts->compositor(), "xcompmgr (the owner of _NET_WM_CM_S0)");
  XVisualInfo info{};
  // Depth 32 leaves room for an alpha channel beside the colours. make_window() copies the
  // parent's visual, so this window is created by hand.
  ASSERT_TRUE(XMatchVisualInfo(x.get(), DefaultScreen(x.get()), 32, TrueColor, &info));
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  // A window whose depth or visual differs from its parent's needs its own colormap and an
  // explicit border pixel. With the inherited defaults the server answers BadMatch.
  attributes.colormap = XCreateColormap(x.get(), x.root(), info.visual, AllocNone);
  attributes.border_pixel = 0;
  attributes.background_pixel = 0;
  const ::Window argb =
      XCreateWindow(x.get(), x.root(), 10, 10, 40, 30, 0, 32, InputOutput, info.visual,
                    CWOverrideRedirect | CWColormap | CWBorderPixel | CWBackPixel, &attributes);
  XMapWindow(x.get(), argb);
  XSync(x.get(), False);
  EXPECT_EQ(facts->ex_style(argb), kExTopmost | kExLayered);
  XDestroyWindow(x.get(), argb);
  XFreeColormap(x.get(), attributes.colormap);
  XSync(x.get(), False);
}

TEST(WindowFacts, TaskbarIsTheDockAndTrayAreaIsInsideIt) {
  auto facts = make_linux_system_facts();
  TestDisplay x;
  const auto taskbar = linux_facts::taskbar_window();
  ASSERT_TRUE(taskbar) << "no taskbar found";
  const auto bar = facts->window_rect(*taskbar);
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->height, kTaskbarHeight);
  // The bar ends exactly at the screen's bottom edge: on a screen 1080 high, y 1040 plus 40.
  EXPECT_EQ(bar->y + bar->height, screen_height());

  // Has to come before the docking below, while the tray is still empty.
  EXPECT_FALSE(facts->tray_area_rect()) << "an empty tray has no area";
  const ::Window icon = x.dock_tray_icon(0xff0000);
  ASSERT_NE(icon, None);
  std::optional<Rect> area;
  // The assignment inside the condition keeps the rectangle that ended the wait for the checks
  // that follow.
  ASSERT_TRUE(eventually([&] { return (area = facts->tray_area_rect()).has_value(); }));
  EXPECT_EQ(area->width, 24u);
  EXPECT_EQ(area->height, 24u);
  EXPECT_TRUE(inside(*bar, *area)) << area->x << "," << area->y;
  // The dock holding the tray is still the taskbar.
  EXPECT_EQ(linux_facts::taskbar_window(), taskbar);
}

TEST(WindowFacts, StackingWalkAndPutBackOverTheTaskbar) {
  auto facts = make_linux_system_facts();
  TestDisplay x;
  const auto taskbar = linux_facts::taskbar_window();
  ASSERT_TRUE(taskbar);
  // Like the show window: override-redirect, on the bottom edge.
  const ::Window car = x.make_window(0, 900, 600, 180, 0x00ff00, true);

  // Lowering puts the window at the bottom of the stack, so the taskbar is certain to be above it.
  XLowerWindow(x.get(), car);
  XSync(x.get(), False);
  EXPECT_TRUE(facts->taskbar_above(car));
  EXPECT_TRUE(facts->put_back_over_taskbar(car));
  EXPECT_TRUE(eventually([&] { return !facts->taskbar_above(car); }));
  const auto order = x.stacking();
  // Exactly one place higher, not merely higher: a window raised to the top of the stack would
  // fail if others lay between.
  EXPECT_EQ(position(order, car), position(order, *taskbar) + 1)
      << "put back right above the taskbar";
  EXPECT_FALSE(facts->put_back_over_taskbar(car)) << "nothing to do when it is above already";

  XRaiseWindow(x.get(), car);
  XSync(x.get(), False);
  EXPECT_FALSE(facts->taskbar_above(car));

  // A normal managed window sits below the dock layer.
  const ::Window normal = x.make_window(100, 100, 200, 200, 0x0000ff, false);
  // The window is inside a frame by now, so it is the frame's place among the root's children that
  // counts.
  EXPECT_TRUE(facts->taskbar_above(normal));
  // The request goes to the window manager, which keeps the dock layer on top; the answer is
  // still that the taskbar was above.
  EXPECT_TRUE(facts->put_back_over_taskbar(normal));
}

}  // namespace
}  // namespace skydrift
