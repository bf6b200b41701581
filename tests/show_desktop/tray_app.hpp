// The real executable driven as a user drives it from the dock's tray: started, its windows
// found with xdotool, its icon's menu opened with a right click and an item picked.
#pragma once

#include <X11/Xlib.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../support/command.hpp"
#include "app_harness.hpp"
#include "platform/types.hpp"

extern char** environ;

namespace skydrift::show_e2e {

using skydrift::testing::run_command;

// xdotool's view of the visible windows of a process.
inline std::vector<Rect> visible_windows(pid_t pid) {
  std::vector<Rect> windows;
  std::istringstream ids(
      run_command(fmt::format("xdotool search --onlyvisible --pid {} 2>/dev/null", pid)).out);
  for (std::string id; ids >> id;) {
    std::istringstream shell(
        run_command(fmt::format("xdotool getwindowgeometry --shell {} 2>/dev/null", id)).out);
    Rect rect;
    for (std::string line; std::getline(shell, line);) {
      const auto eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = line.substr(0, eq);
      const long value = std::strtol(line.c_str() + eq + 1, nullptr, 10);
      if (key == "X") rect.x = static_cast<std::int32_t>(value);
      if (key == "Y") rect.y = static_cast<std::int32_t>(value);
      if (key == "WIDTH") rect.width = static_cast<std::uint32_t>(value);
      if (key == "HEIGHT") rect.height = static_cast<std::uint32_t>(value);
    }
    if (rect.width > 1 && rect.height > 1) windows.push_back(rect);
  }
  return windows;
}

inline std::optional<Rect> wait_for_window(pid_t pid, const std::function<bool(const Rect&)>& pick,
                                           std::chrono::milliseconds limit = kPatience) {
  std::optional<Rect> found;
  eventually(
      [&] {
        for (const auto& rect : visible_windows(pid)) {
          if (pick(rect)) found = rect;
        }
        return found.has_value();
      },
      limit);
  return found;
}

inline bool click(Point at, int button) {
  return std::system(fmt::format("xdotool mousemove {} {} click {}", at.x, at.y, button).c_str()) ==
         0;
}

class TrayApp : public ::testing::Test {
 protected:
  void start(const char* path) {
    char* argv[] = {const_cast<char*>(path), nullptr};
    ASSERT_EQ(posix_spawn(&pid_, path, nullptr, nullptr, argv, environ), 0);
  }
  void TearDown() override {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  std::optional<int> wait_exit(std::chrono::milliseconds limit) {
    std::optional<int> code;
    eventually(
        [&] {
          int status = 0;
          if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
          reaped_ = true;
          code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
          return true;
        },
        limit);
    return code;
  }
  // Right-clicks the icon and picks the menu's item at `fraction` of the menu's height:
  // "Play now" first, a separator, "Quit"; with the diagnostics, a separator, "Self-test"
  // and "Mode check".
  void choose(const Rect& icon, double fraction) {
    ASSERT_TRUE(click(Point{icon.x + static_cast<int>(icon.width / 2),
                            icon.y + static_cast<int>(icon.height / 2)},
                      3));
    const auto menu = wait_for_window(
        pid_, [](const Rect& r) { return r.height > 30 && r.height < 200 && r.width < 400; });
    ASSERT_TRUE(menu.has_value()) << "no menu after the right click";
    // A menu takes a click only once it holds the pointer, and ignores a release that comes
    // too soon after it opened: click the item until the menu closes on it.
    const Point item{menu->x + static_cast<int>(menu->width / 2),
                     menu->y + static_cast<int>(menu->height * fraction)};
    const auto menu_open = [&] {
      for (const auto& rect : visible_windows(pid_)) {
        if (rect == *menu) return true;
      }
      return false;
    };
    const auto until = std::chrono::steady_clock::now() + kPatience;
    bool closed = false;
    while (!closed && std::chrono::steady_clock::now() < until) {
      ASSERT_TRUE(click(item, 1));
      closed = eventually([&] { return !menu_open(); }, 1s);
    }
    ASSERT_TRUE(closed) << "the menu did not take the click on its item";
  }

  pid_t pid_ = -1;
  bool reaped_ = false;
};

// Windows of other clients come and go between two requests: such errors are no failure.
inline int ignore_x_error(Display*, XErrorEvent*) {
  return 0;
}

}  // namespace skydrift::show_e2e
