// The tray's desktop tests: a private virtual desktop (scripts/desktop) for the test process,
// GTK on it, and small helpers to run the main loop until something holds and to drive the
// pointer with xdotool.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace skydrift::testing {

class TrayDesktop : public ::testing::Environment {
 public:
  void SetUp() override {
    const std::string env_file = std::string(::testing::TempDir()) + "skydrift-tray-desktop-" +
                                 std::to_string(getpid()) + ".env";
    const std::string command = std::string(SKYDRIFT_SOURCE_DIR) +
                                "/scripts/desktop start --env '" + env_file + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << "the virtual desktop did not start";
    std::ifstream file(env_file);
    std::string line;
    while (std::getline(file, line)) {
      if (!line.starts_with("export ")) continue;
      const auto eq = line.find('=');
      if (eq == std::string::npos) continue;
      std::string name = line.substr(7, eq - 7);
      std::string value = line.substr(eq + 1);
      if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
        value = value.substr(1, value.size() - 2);
      }
      setenv(name.c_str(), value.c_str(), 1);
      if (name == "SKYDRIFT_DESKTOP_DIR") dir_ = value;
    }
    std::remove(env_file.c_str());
    ASSERT_FALSE(dir_.empty()) << "no desktop folder in " << env_file;
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "GTK did not open the display";
  }

  void TearDown() override {
    if (dir_.empty()) return;
    const std::string command =
        std::string(SKYDRIFT_SOURCE_DIR) + "/scripts/desktop stop '" + dir_ + "'";
    [[maybe_unused]] const int status = std::system(command.c_str());
  }

 private:
  std::string dir_;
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
