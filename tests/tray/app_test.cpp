// The app with the Linux tray, driven from outside as a user would: its icon appears in tint2's
// tray, "Play now" of the right-click menu starts a show, "Quit" ends the process with code 0.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop_support.hpp"
#include "platform/types.hpp"

extern char** environ;

namespace skydrift::testing {
namespace {

using namespace std::chrono_literals;

// Generous: a loaded machine with two cores can take many seconds to start a web view.
constexpr auto kPatience = std::chrono::milliseconds(30s);

std::string output_of(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    pclose(pipe);
  }
  return text;
}

// The windows of a process (xdotool's view), the visible ones only when asked.
std::vector<std::string> window_ids(pid_t pid, bool visible_only) {
  std::istringstream ids(output_of(std::string("xdotool search ") +
                                   (visible_only ? "--onlyvisible " : "") + "--pid " +
                                   std::to_string(pid) + " 2>/dev/null"));
  std::vector<std::string> found;
  for (std::string id; ids >> id;) found.push_back(id);
  return found;
}

// The visible windows of a process with their rectangles (xdotool's view), without the
// icon's tooltip, which comes up wherever the pointer rests.
std::vector<Rect> visible_windows(pid_t pid) {
  std::vector<Rect> windows;
  for (const auto& id : window_ids(pid, true)) {
    if (output_of("xprop -id " + id + " _NET_WM_WINDOW_TYPE 2>/dev/null").find("TOOLTIP") !=
        std::string::npos) {
      continue;
    }
    std::istringstream shell(output_of("xdotool getwindowgeometry --shell " + id + " 2>/dev/null"));
    Rect rect;
    std::string line;
    while (std::getline(shell, line)) {
      const auto eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = line.substr(0, eq);
      const long value = std::stol(line.substr(eq + 1));
      if (key == "X") rect.x = static_cast<std::int32_t>(value);
      if (key == "Y") rect.y = static_cast<std::int32_t>(value);
      if (key == "WIDTH") rect.width = static_cast<std::uint32_t>(value);
      if (key == "HEIGHT") rect.height = static_cast<std::uint32_t>(value);
    }
    if (rect.width > 1 && rect.height > 1 && rect.x >= 0 && rect.y >= 0) windows.push_back(rect);
  }
  return windows;
}

// The first window of the process that `pick` accepts, within `limit`.
std::optional<Rect> wait_for_window(pid_t pid, const std::function<bool(const Rect&)>& pick,
                                    std::chrono::milliseconds limit = kPatience) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    for (const auto& rect : visible_windows(pid)) {
      if (pick(rect)) return rect;
    }
    std::this_thread::sleep_for(5ms);
  }
  return std::nullopt;
}

std::string at(std::int32_t x, std::int32_t y) {
  return std::to_string(x) + " " + std::to_string(y);
}

class TrayApp : public ::testing::Test {
 protected:
  void SetUp() override {
    char* argv[] = {const_cast<char*>(SKYDRIFT_TRAY_APP), nullptr};
    errors_ = std::string(std::getenv("SKYDRIFT_DESKTOP_DIR")) + "/app-stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    started_ = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid_, SKYDRIFT_TRAY_APP, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
  }
  // What the app has written to its standard error so far.
  std::string errors() const {
    std::ifstream in(errors_);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void TearDown() override {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // The exit status once the process ended within `limit`, else none.
  std::optional<int> wait_exit(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        return status;
      }
      std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
  }
  // The icon: a small window of the app on the dock at the bottom.
  std::optional<Rect> icon() {
    return wait_for_window(pid_, [](const Rect& r) { return r.width <= 64 && r.y > 1000; });
  }
  // Right-clicks the icon and clicks the menu's item at `fraction` of its height.
  void choose(const Rect& icon_rect, double fraction) {
    const auto cx = icon_rect.x + static_cast<std::int32_t>(icon_rect.width / 2);
    const auto cy = icon_rect.y + static_cast<std::int32_t>(icon_rect.height / 2);
    ASSERT_TRUE(xdotool("mousemove " + at(cx, cy) + " click 3"));
    const auto menu = wait_for_window(
        pid_, [&](const Rect& r) { return r.height > 30 && r.height < 200 && r.width < 400; });
    ASSERT_TRUE(menu) << "no menu after the right click";
    // A menu takes a click only once it holds the pointer, and ignores a release that comes
    // too soon after it opened: click the item until the menu closes on it.
    const auto x = menu->x + static_cast<std::int32_t>(menu->width / 2);
    const auto y = menu->y + static_cast<std::int32_t>(menu->height * fraction);
    const auto menu_open = [&] {
      for (const auto& r : visible_windows(pid_)) {
        if (r == *menu) return true;
      }
      return false;
    };
    const auto until = std::chrono::steady_clock::now() + kPatience;
    bool closed = false;
    while (!closed && std::chrono::steady_clock::now() < until) {
      ASSERT_TRUE(xdotool("mousemove " + at(x, y) + " click 1"));
      const auto wait_until = std::chrono::steady_clock::now() + 1s;
      while (menu_open() && std::chrono::steady_clock::now() < wait_until) {
        std::this_thread::sleep_for(10ms);
      }
      closed = !menu_open();
    }
    ASSERT_TRUE(closed) << "the menu did not take the click on its item";
  }

  pid_t pid_ = -1;
  bool reaped_ = false;
  std::string errors_;
  std::chrono::steady_clock::time_point started_;
};

TEST_F(TrayApp, PlayNowFromTheMenuStartsAShowAndQuitEndsWithCodeZero) {
  const auto found = icon();
  ASSERT_TRUE(found) << "the icon did not appear in the tray";
  const auto took =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_);
  std::cout << "tray: icon in the tray " << took.count() << " ms after the process started\n";

  // "Play now" is the first item, "Quit" the last (after a separator).
  ASSERT_NO_FATAL_FAILURE(choose(*found, 0.25));
  const auto show = wait_for_window(pid_, [](const Rect& r) { return r.width > 1000; });
  EXPECT_TRUE(show) << "no show window after Play now";

  ASSERT_NO_FATAL_FAILURE(choose(*found, 0.8));
  const auto status = wait_exit(kPatience);
  ASSERT_TRUE(status) << "Quit did not end the process";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
}

TEST_F(TrayApp, StartsUnderItsOwnNamesWithoutACriticalMessage) {
  ASSERT_TRUE(icon()) << "the icon did not appear in the tray";
  const auto windows = window_ids(pid_, false);
  ASSERT_FALSE(windows.empty());
  for (const auto& id : windows) {
    EXPECT_EQ(output_of("xprop -id " + id + " WM_CLASS"),
              "WM_CLASS(STRING) = \"skydrift\", \"Skydrift\"\n")
        << "window " << id;
  }
  const std::string text = errors();
  EXPECT_EQ(text.find("CRITICAL"), std::string::npos) << text;
}

TEST_F(TrayApp, ALeftClickLeavesTheMenuClosedAndTheAppRunning) {
  const auto found = icon();
  ASSERT_TRUE(found);
  ASSERT_TRUE(xdotool("mousemove " + at(found->x + 12, found->y + 12) + " click 1"));
  std::this_thread::sleep_for(500ms);
  for (const auto& r : visible_windows(pid_)) {
    EXPECT_FALSE(r.height > 30 && r.height < 200)
        << "a menu opened on the left button: " << r.x << "," << r.y << " " << r.width << "x"
        << r.height;
  }
  EXPECT_FALSE(wait_exit(100ms)) << "the app ended";
}

}  // namespace
}  // namespace skydrift::testing
