// The shell-event watch: another client's activation or a change of the stacking reaches the
// handler on the main thread as the foreground event; after unwatch nothing does.
#include <X11/Xatom.h>
#include <gdk/gdk.h>

#include <algorithm>
#include <atomic>
#include <future>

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

// The managed clients, bottom to top, as the window manager lists them.
std::vector<Window> client_stacking(Display* display) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<Window> clients;
  if (XGetWindowProperty(display, DefaultRootWindow(display),
                         XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False), 0, 65536, False,
                         XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
      data) {
    const auto* ids = reinterpret_cast<const unsigned long*>(data);
    clients.assign(ids, ids + count);
    XFree(data);
  }
  return clients;
}

// Returns once the main thread has handled every X event the server had sent by now.
void settle(Harness& h) {
  std::promise<void> done;
  h.shell.run_on_main([&done] {
    gdk_display_sync(gdk_display_get_default());
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    done.set_value();
  });
  done.get_future().wait();
}

TEST(ShellEvents, TheAppsOwnWindowsInTheStackingAreNoEvent) {
  run_on_desktop([](Harness& h) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window lower = map_client(display);
    const Window upper = map_client(display);
    ASSERT_TRUE(eventually([&] { return client_stacking(display).size() >= 2; }));
    Events events;
    ASSERT_TRUE(h.shell
                    .watch_shell_events([&](std::uint32_t event) {
                      std::lock_guard lock(events.mutex);
                      events.seen.push_back(event);
                    })
                    .has_value());
    // A fence: once the window manager has restacked the two, it is done with their coming.
    XRaiseWindow(display, lower);
    XFlush(display);
    ASSERT_TRUE(eventually([&] {
      const auto clients = client_stacking(display);
      const auto at_lower = std::ranges::find(clients, lower);
      const auto at_upper = std::ranges::find(clients, upper);
      return at_lower != clients.end() && at_upper != clients.end() && at_lower > at_upper &&
             events.count() > 0;
    })) << "another client's restacking";
    settle(h);
    const std::size_t before = events.count();

    // The app's own managed window comes and moves: the others' stacking stays.
    ASSERT_TRUE(h.shell.make_window(page_window("panel-1")).has_value());
    ASSERT_TRUE(h.shell.show("panel-1"));
    const auto own = h.shell.native_handle("panel-1");
    ASSERT_TRUE(own.has_value());
    const auto place = [&]() -> std::ptrdiff_t {
      const auto clients = client_stacking(display);
      const auto found = std::ranges::find(clients, *own);
      return found == clients.end() ? -1 : found - clients.begin();
    };
    ASSERT_TRUE(eventually([&] { return place() > 0; }))
        << "the window manager never listed the app's window above the others";
    settle(h);
    EXPECT_EQ(events.count(), before) << "the app's own window coming counted as an event";
    XLowerWindow(display, *own);
    XFlush(display);
    ASSERT_TRUE(eventually([&] { return place() == 0; })) << "the app's window never went down";
    settle(h);
    EXPECT_EQ(events.count(), before) << "the app's own window moving counted as an event";

    // Another client's restacking still is one.
    XRaiseWindow(display, upper);
    XFlush(display);
    EXPECT_TRUE(eventually([&] { return events.count() > before; }));

    h.shell.unwatch_shell_events();
    XDestroyWindow(display, lower);
    XDestroyWindow(display, upper);
    XCloseDisplay(display);
  });
}

}  // namespace
}  // namespace skydrift::linux_shell::testing
