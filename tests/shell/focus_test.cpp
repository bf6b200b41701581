// A panel-like window: made hidden, shown and hidden on request, and its focus loss reported
// with its label on the main thread.
#include <cstdlib>
#include <string>

#include "shell_harness.hpp"

namespace skydrift::linux_shell::testing {
namespace {

// Runs xdotool through the shell and blocks until the command returns. With --sync it waits for
// the window to become active, so true means that xdotool exited with 0. Its output is thrown
// away.
bool activate(unsigned long window) {
  return std::system(
             ("xdotool windowactivate --sync " + std::to_string(window) + " >/dev/null 2>&1")
                 .c_str()) == 0;
}

TEST(Focus, ShowHideAndFocusLoss) {
  run_on_desktop([](Harness& h) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    std::mutex mutex;
    std::vector<std::string> lost;
    bool off_main = false;
    // The callback runs on a different thread from the test body, so `lost` and `off_main` are
    // touched only under the mutex.
    h.shell.on_focus_lost([&](std::string label) {
      std::lock_guard lock(mutex);
      lost.push_back(std::move(label));
      if (!h.shell.is_main_thread()) off_main = true;
    });
    // Takes the mutex itself, so it must not be called with the lock held: std::mutex is not
    // recursive.
    const auto lost_count = [&] {
      std::lock_guard lock(mutex);
      return lost.size();
    };

    ASSERT_TRUE(h.shell.make_window(page_window("panel-1")).has_value());
    ASSERT_TRUE(h.calls.wait_for("loaded").has_value());
    const auto xid = h.shell.native_handle("panel-1");
    ASSERT_TRUE(xid.has_value());
    EXPECT_FALSE(x_window_facts(display, *xid)->viewable);

    ASSERT_TRUE(h.shell.show("panel-1"));
    ASSERT_TRUE(eventually([&] { return x_window_facts(display, *xid)->viewable; }));
    // The panel must hold the focus first, or there would be no loss to report.
    ASSERT_TRUE(activate(*xid));

    // Another window takes the focus.
    const Window other =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 700, 100, 200, 100, 0, 0,
                            BlackPixel(display, DefaultScreen(display)));
    XMapWindow(display, other);
    XFlush(display);
    // Each poll activates the other window again, since a try may come before the window manager
    // has taken it in, and the report may arrive after the activation.
    ASSERT_TRUE(eventually([&] { return activate(other) && lost_count() > 0; }));
    {
      // The lock ends with this block, so a focus report during the hide below can still take the
      // mutex.
      std::lock_guard lock(mutex);
      EXPECT_EQ(lost.front(), "panel-1");
      EXPECT_FALSE(off_main);
    }

    EXPECT_TRUE(h.shell.hide("panel-1"));
    EXPECT_TRUE(eventually([&] { return !x_window_facts(display, *xid)->viewable; }));
    EXPECT_TRUE(h.shell.has_window("panel-1"));  // hidden, not gone
    EXPECT_FALSE(h.shell.show("panel-2"));
    EXPECT_FALSE(h.shell.hide("panel-2"));
    EXPECT_TRUE(h.shell.destroy("panel-1"));

    XDestroyWindow(display, other);
    XCloseDisplay(display);
  });
}

}  // namespace
}  // namespace skydrift::linux_shell::testing
