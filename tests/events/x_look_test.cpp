// The look from X on a real X server (the desktop of watcher_test.cpp's environment): an XSETTINGS
// manager that comes, changes its settings, goes and is replaced; the root's resources; a change of
// the screen's size.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../support/virtual_desktop.hpp"
#include "platform/linux/events/linux_event_source.hpp"
#include "platform/linux/events/providers.hpp"

// Last: Xlib's macros (None, Bool, Status) would clash with the test framework's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace skydrift {
namespace {

using namespace std::chrono_literals;

class Counter {
 public:
  SystemEventHandler handler() {
    return [this](SystemEvent event) {
      std::lock_guard lock(mutex_);
      if (event == SystemEvent::look_changed) ++looks_;
      if (event == SystemEvent::clock_changed) ++clocks_;
      changed_.notify_all();
    };
  }
  // Waits until at least n looks were told; the number by then.
  int wait_for(int n) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 10s, [&] { return looks_ >= n; });
    return looks_;
  }
  int wait_for_clock() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 10s, [&] { return clocks_ >= 1; });
    return clocks_;
  }
  int looks() {
    std::lock_guard lock(mutex_);
    return looks_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int looks_ = 0;
  int clocks_ = 0;
};

// An XSETTINGS manager as a settings daemon is one: owns the selection and announces itself.
class Manager {
 public:
  explicit Manager(Display* display) : display_(display) {
    window_ = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    selection_ = XInternAtom(display, "_XSETTINGS_S0", False);
    XSetSelectionOwner(display, selection_, window_, CurrentTime);
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = DefaultRootWindow(display);
    message.xclient.message_type = XInternAtom(display, "MANAGER", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = CurrentTime;
    message.xclient.data.l[1] = static_cast<long>(selection_);
    message.xclient.data.l[2] = static_cast<long>(window_);
    XSendEvent(display, DefaultRootWindow(display), False, StructureNotifyMask, &message);
    XSync(display, False);
  }
  void change_settings(unsigned char serial) {
    const unsigned char data[12] = {0, 0, 0, 0, serial, 0, 0, 0, 0, 0, 0, 0};
    XChangeProperty(display_, window_, XInternAtom(display_, "_XSETTINGS_SETTINGS", False),
                    XInternAtom(display_, "_XSETTINGS_SETTINGS", False), 8, PropModeReplace, data,
                    sizeof data);
    XSync(display_, False);
  }
  void go() {
    XDestroyWindow(display_, window_);
    XSync(display_, False);
  }

 private:
  Display* display_;
  Window window_;
  Atom selection_;
};

TEST(XLook, XSettingsManagersResourcesAndTheScreenSize) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  linux_events::EventSourceOptions options;
  options.display = getenv("DISPLAY");
  std::vector<std::unique_ptr<linux_events::EventProvider>> providers;
  providers.push_back(linux_events::make_xsettings_look_provider());
  providers.push_back(linux_events::make_monitors_look_provider());
  Counter counter;
  auto watcher = make_linux_event_source(options, std::move(providers));
  ASSERT_TRUE(watcher->start(counter.handler()));

  Manager first(display);  // a manager appears
  EXPECT_EQ(counter.wait_for(1), 1);
  first.change_settings(1);  // its settings change
  EXPECT_EQ(counter.wait_for(2), 2);
  ASSERT_EQ(std::system("echo 'Xft.dpi: 144' | xrdb -merge -"), 0);  // the resources
  EXPECT_EQ(counter.wait_for(3), 3);
  first.go();
  Manager second(display);  // a new one takes over
  EXPECT_EQ(counter.wait_for(4), 4);
  second.change_settings(2);
  EXPECT_EQ(counter.wait_for(5), 5);

  // A smaller screen (xrandr then complains about the output, which keeps its mode).
  ASSERT_NE(std::system("xrandr --fb 800x600 >/dev/null 2>&1"), -1);
  EXPECT_EQ(counter.wait_for(6), 6);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(counter.looks(), 6) << "one screen change is told once";
  second.go();
  XCloseDisplay(display);
}

TEST(XLook, LosingTheXServerEndsOnlyTheXSources) {
  testing::VirtualDesktop doomed("--no-tray --size 1024x768");
  ASSERT_TRUE(doomed.ok());
  const auto zone =
      std::filesystem::temp_directory_path() / ("skydrift-zone-x-" + std::to_string(getpid()));
  std::filesystem::create_directories(zone);
  linux_events::EventSourceOptions options;
  options.display = doomed.get("DISPLAY");
  options.zone_folder = zone.string();
  std::vector<std::unique_ptr<linux_events::EventProvider>> providers;
  providers.push_back(linux_events::make_monitors_look_provider());
  providers.push_back(linux_events::make_xsettings_look_provider());
  providers.push_back(linux_events::make_clock_provider());
  Counter counter;
  auto watcher = make_linux_event_source(options, std::move(providers));
  ASSERT_TRUE(watcher->start(counter.handler()));

  // The process's handler decides whether a lost server ends the process (GDK's does, and
  // then every window is gone anyway); this one lets it go on, so only the watcher's X
  // sources may end.
  auto previous = XSetIOErrorHandler([](Display*) { return 0; });
  doomed.stop();  // the X server goes away under the watcher
  std::this_thread::sleep_for(300ms);
  std::filesystem::create_symlink("/usr/share/zoneinfo/UTC", zone / "localtime");
  EXPECT_EQ(counter.wait_for_clock(), 1) << "the clock still comes";
  watcher.reset();  // and the watcher ends cleanly
  XSetIOErrorHandler(previous);
  std::filesystem::remove_all(zone);
}

}  // namespace
}  // namespace skydrift
