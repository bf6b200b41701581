// The show window as the X server sees it: exactly the planned rectangle, override-redirect,
// 32-bit ARGB, an empty input shape (clicks reach the window underneath), on top, unfocused.
#include "shell_harness.hpp"
// clang-format off
#include <X11/Xutil.h>
// clang-format on

#include <algorithm>
#include <cstdlib>
#include <future>

#include "../support/show_window_spec.hpp"
#include "../support/x_window.hpp"

namespace skydrift::linux_shell::testing {
namespace {

// A failed ASSERT returns from the test body early; the destructor closes the connection on that
// path too, and skips a display that never opened.
struct XConnection {
  Display* display = XOpenDisplay(nullptr);
  ~XConnection() {
    if (display) XCloseDisplay(display);
  }
};

// Polls without blocking in Xlib. A match is taken off the queue and dropped, while events of
// other types or windows stay there. The connection must have selected the event for that window,
// or it never arrives.
bool wait_for_event(Display* display, Window window, int type) {
  return eventually([&] {
    XEvent event;
    return XCheckTypedWindowEvent(display, window, type, &event) == True;
  });
}

TEST(Overlay, IsExactlyThePlannedRectangleAndLetsClicksThrough) {
  run_on_desktop([](Harness& h) {
    XConnection x;
    ASSERT_NE(x.display, nullptr);
    // Covers y 520 to 1060. The work area ends at 1040, so the lowest 20 pixels lie over the dock.
    const Rect place{129, 520, 831, 540};  // down over the dock

    // Something to click under the overlay, mapped (and stacked) before it.
    const Window below =
        skydrift::testing::make_x_click_target(x.display, Rect{300, 600, 400, 300});
    // The stacking check further down relies on this window being on screen before the overlay is
    // shown.
    ASSERT_TRUE(wait_for_event(x.display, below, MapNotify));

    const WebWindowSpec spec =
        skydrift::testing::show_window_spec("show-1", page_window("show-1").url, place);
    ASSERT_TRUE(h.shell.make_window(spec).has_value());
    ASSERT_TRUE(h.calls.wait_for("loaded").has_value());
    auto xid = h.shell.native_handle("show-1");
    ASSERT_TRUE(xid.has_value()) << xid.error();

    auto hidden = x_window_facts(x.display, *xid);
    ASSERT_TRUE(hidden.has_value());
    EXPECT_FALSE(hidden->viewable);  // made hidden

    // Asked for while the window is still hidden, so it is not put on screen before the request to
    // let clicks through.
    ASSERT_TRUE(h.shell.set_click_through("show-1").has_value());
    ASSERT_TRUE(h.shell.show_overlay("show-1", place).has_value());

    std::optional<XWindowFacts> shown;
    // Visibility and all four numbers of the rectangle must hold in one and the same reading, as
    // the server may apply them at different moments. The last reading stays in `shown` for the
    // checks that follow.
    ASSERT_TRUE(eventually([&] {
      shown = x_window_facts(x.display, *xid);
      return shown && shown->viewable && shown->rect.x == place.x && shown->rect.y == place.y &&
             shown->rect.width == place.width && shown->rect.height == place.height;
    })) << "at ("
        << shown->rect.x << ", " << shown->rect.y << ") " << shown->rect.width << "x"
        << shown->rect.height;
    EXPECT_TRUE(shown->override_redirect);
    EXPECT_EQ(shown->depth, 32);
    EXPECT_EQ(shown->input_rectangles, 0);

    // Above every other window, the dock included, and without the focus.
    // (Every visible window that meets the overlay's rectangle lies below it.)
    const auto stacking = x_stacking(x.display);
    // The list runs from bottom to top, so an iterator before `ours` is a window below the
    // overlay.
    const auto ours = std::find(stacking.begin(), stacking.end(), *xid);
    ASSERT_NE(ours, stacking.end());
    int below_count = 0;
    for (auto it = stacking.begin(); it != stacking.end(); ++it) {
      auto facts = x_window_facts(x.display, *it);
      // A window may vanish between the listing and this query, which then gives no facts; hidden
      // windows cannot cover anything.
      if (it == ours || !facts || !facts->viewable) continue;
      // The rectangles meet only if they overlap on both axes; touching edges do not count. The
      // overlay's right edge is 129 + 831 = 960, so a window starting at x 960 is left out, and
      // one starting at 959 can meet it. The casts keep the sums signed for windows that start at
      // negative positions.
      const bool meets = facts->rect.x < place.x + static_cast<int>(place.width) &&
                         place.x < facts->rect.x + static_cast<int>(facts->rect.width) &&
                         facts->rect.y < place.y + static_cast<int>(place.height) &&
                         place.y < facts->rect.y + static_cast<int>(facts->rect.height);
      if (!meets) continue;
      EXPECT_LT(it, ours) << "window " << *it << " lies over the overlay";
      ++below_count;
    }
    // Without this count the loop would pass even if it had compared nothing.
    EXPECT_GE(below_count, 2);  // the window below and the dock at least
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(x.display, &focus, &revert);
    EXPECT_NE(focus, *xid);

    // A click inside the overlay, over the window below, reaches the window below.
    XSelectInput(x.display, below, ButtonPressMask);
    // The point (450, 700) lies in both windows: the lower one spans x 300 to 700 and y 600 to
    // 900, within the overlay's 129 to 960 and 520 to 1060.
    ASSERT_EQ(std::system("xdotool mousemove 450 700 click 1"), 0);
    EXPECT_TRUE(wait_for_event(x.display, below, ButtonPress));

    EXPECT_TRUE(h.shell.destroy("show-1"));
    EXPECT_FALSE(h.shell.has_window("show-1"));
    XDestroyWindow(x.display, below);
    XFlush(x.display);
  });
}

TEST(Overlay, MonitorsInPhysicalPixelsWithTheDockOutOfTheWorkArea) {
  run_on_desktop([](Harness& h) {
    const auto monitors = h.shell.monitors();
    ASSERT_EQ(monitors.size(), 1u);
    const auto primary = h.shell.primary_monitor();
    ASSERT_TRUE(primary.has_value());
    EXPECT_EQ(primary->bounds, (Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(primary->scale, 1.0);
    // tint2 takes 40 px at the bottom.
    EXPECT_EQ(primary->work_area, (Rect{0, 0, 1920, 1040}));
    // With a single monitor, the list and the primary query must describe the same one.
    EXPECT_EQ(monitors.front().bounds, primary->bounds);
  });
}

TEST(Overlay, APrimaryMonitorAskedOfAnEndedLoopTellsWhyThereIsNone) {
  run_on_desktop([](Harness& h) {
    // The exit is requested before the question, so the call has to come back with an error
    // instead of waiting on a loop that no longer serves it.
    h.loop.request_exit(0);
    const auto primary = h.shell.primary_monitor();  // answered once the loop has ended
    ASSERT_FALSE(primary.has_value());
    EXPECT_EQ(primary.error(), "primary monitor: the main loop has ended");
  });
}

TEST(Overlay, MakingOnTheMainThreadIsRefusedAtOnce) {
  run_on_desktop([](Harness& h) {
    std::promise<std::expected<void, std::string>> answer;
    // The result travels back through a promise because the call is made on the main thread while
    // the checks run on the test's own.
    h.shell.run_on_main([&] { answer.set_value(h.shell.make_window(page_window("show-9"))); });
    auto future = answer.get_future();
    // The limited wait turns a call that blocks the main thread into a failed check rather than an
    // endless wait.
    ASSERT_EQ(future.wait_for(kPatience), std::future_status::ready);
    auto made = future.get();
    ASSERT_FALSE(made.has_value());
    EXPECT_NE(made.error().find("main thread"), std::string::npos) << made.error();
    EXPECT_FALSE(h.shell.has_window("show-9"));
  });
}

TEST(Overlay, BadRequestsAreErrors) {
  run_on_desktop([](Harness& h) {
    // Three addresses that must be refused: one outside the app's scheme, a page the bundle lacks,
    // and a path that climbs out with "..".
    EXPECT_FALSE(h.shell.make_window(page_window("show-2", "https://example.com/")).has_value());
    EXPECT_FALSE(h.shell.make_window(page_window("show-2", "nothing.html")).has_value());
    EXPECT_FALSE(h.shell.make_window(page_window("show-2", "../ui/index.html")).has_value());
    // Succeeds under the label of the three refused tries, so a failed make must not keep its
    // label taken.
    ASSERT_TRUE(h.shell.make_window(page_window("show-2")).has_value());
    EXPECT_FALSE(h.shell.make_window(page_window("show-2")).has_value());  // the label is in use
    // No window was ever made as show-3: calls that return a result give an error, and destroy
    // gives false.
    EXPECT_FALSE(h.shell.native_handle("show-3").has_value());
    EXPECT_FALSE(h.shell.evaluate("show-3", "1").has_value());
    EXPECT_FALSE(h.shell.set_click_through("show-3").has_value());
    EXPECT_FALSE(h.shell.show_overlay("show-3", Rect{0, 0, 10, 10}).has_value());
    EXPECT_FALSE(h.shell.destroy("show-3"));
    EXPECT_TRUE(h.shell.destroy("show-2"));
    // The first destroy freed the label, so a second one finds nothing and says so.
    EXPECT_FALSE(h.shell.destroy("show-2"));
  });
}

}  // namespace
}  // namespace skydrift::linux_shell::testing
