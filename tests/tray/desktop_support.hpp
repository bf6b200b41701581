// The tray's desktop tests: a private virtual desktop (scripts/desktop) for the test process,
// GTK on it, and small helpers to run the main loop until something holds and to drive the
// pointer with xdotool.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "../support/virtual_desktop.hpp"

namespace skydrift::testing {

// The desktop with GTK open on it.
class TrayDesktop : public DesktopEnvironment {
 public:
  // `options` as scripts/desktop start takes them.
  explicit TrayDesktop(std::string options = {}) : DesktopEnvironment(std::move(options)) {}
  void SetUp() override {
    DesktopEnvironment::SetUp();
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "GTK did not open the display";
  }
};

// Runs the default main context until `done` holds or `limit` passes; returns `done()`.
inline bool pump_until(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  return true;
}

// Runs the main context for a while, whatever happens.
inline void pump_for(std::chrono::milliseconds span) {
  pump_until([] { return false; }, span);
}

// xdotool with the given arguments; true when it succeeded.
inline bool xdotool(const std::string& args) {
  return std::system(("xdotool " + args).c_str()) == 0;
}

}  // namespace skydrift::testing
