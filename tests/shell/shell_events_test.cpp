// The shell-event watch: another client's activation or a change of the stacking reaches the
// handler on the main thread as the foreground event; after unwatch nothing does.
#include <atomic>

#include "shell_harness.hpp"

namespace skydrift::linux_shell::testing {
namespace {

struct Events {
  std::mutex mutex;
  std::vector<std::uint32_t> seen;
  bool off_main = false;
  std::size_t count() {
    std::lock_guard lock(mutex);
    return seen.size();
  }
};

Window map_client(Display* display) {
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 600, 300, 200, 150,
                                            0, 0, BlackPixel(display, DefaultScreen(display)));
  XMapWindow(display, window);
  XFlush(display);
  return window;
}

TEST(ShellEvents, OtherClientsActivationAndStackingArrive) {
  run_on_desktop([](Harness& h) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    Events events;
    ASSERT_TRUE(h.shell
                    .watch_shell_events([&](std::uint32_t event) {
                      std::lock_guard lock(events.mutex);
                      events.seen.push_back(event);
                      if (!h.shell.is_main_thread()) events.off_main = true;
                    })
                    .has_value());

    // A new managed window changes the client stacking (and openbox activates it).
    const Window first = map_client(display);
    EXPECT_TRUE(eventually([&] { return events.count() > 0; }));
    {
      std::lock_guard lock(events.mutex);
      for (auto event : events.seen) EXPECT_EQ(event, kShellEventForeground);
      EXPECT_FALSE(events.off_main);
    }

    h.shell.unwatch_shell_events();
    std::this_thread::sleep_for(300ms);  // events of the first window still in flight
    const std::size_t before = events.count();
    const Window second = map_client(display);
    XRaiseWindow(display, first);
    XFlush(display);
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(events.count(), before);

    XDestroyWindow(display, first);
    XDestroyWindow(display, second);
    XCloseDisplay(display);
  });
}

}  // namespace
}  // namespace skydrift::linux_shell::testing
