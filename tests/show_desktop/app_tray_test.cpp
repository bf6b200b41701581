// The real executable on a virtual desktop of this test's own, driven as a user drives it:
// the panel of the first start closed with a click on the desktop, a right click on its icon
// in the dock's tray, "Play now" in the menu; the show window comes
// at exactly its place over everything, goes when the show is over with the web engine's
// processes, and "Quit" ends the app with code 0.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
// clang-format on
#include <fmt/format.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/plain_desktop.hpp"
#include "app_harness.hpp"
#include "x_looks.hpp"

extern char** environ;

namespace skydrift::show_e2e {
namespace {

using skydrift::testing::run_command;

constexpr Rect kPlanned{129, 0, 1662, 1080};

class DesktopOfItsOwn : public ::testing::Environment {
 public:
  void SetUp() override {
    auto started = desktop_.start();
    ASSERT_TRUE(started.has_value()) << started.error();
    desktop_.export_variables();
  }
  void TearDown() override { desktop_.stop(); }

 private:
  skydrift::testing::PlainDesktop desktop_;
};

// xdotool's view of the visible windows of a process.
std::vector<Rect> visible_windows(pid_t pid) {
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

std::optional<Rect> wait_for_window(pid_t pid, const std::function<bool(const Rect&)>& pick,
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

// A viewable override-redirect ARGB window at exactly `place` among the root's children.
std::optional<std::uint64_t> show_window_at(XLook& x, Rect place) {
  for (auto window : x.stacking()) {
    auto facts = x.facts(window);
    if (facts && facts->viewable && facts->override_redirect && facts->depth == 32 &&
        facts->rect == place) {
      return window;
    }
  }
  return std::nullopt;
}

bool click(Point at, int button) {
  return std::system(fmt::format("xdotool mousemove {} {} click {}", at.x, at.y, button).c_str()) ==
         0;
}

class TheApp : public ::testing::Test {
 protected:
  void SetUp() override {
    char* argv[] = {const_cast<char*>(SKYDRIFT_APP), nullptr};
    ASSERT_EQ(posix_spawn(&pid_, SKYDRIFT_APP, nullptr, nullptr, argv, environ), 0);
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
  // "Play now" first, a separator, "Quit" last.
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

TEST_F(TheApp, PlayNowFromTheTrayMenuShowsTheCarInItsPlaceAndEndsClean) {
  XLook x;
  ASSERT_TRUE(x.ok());
  const auto icon =
      wait_for_window(pid_, [](const Rect& r) { return r.width <= 64 && r.y >= 1040; });
  ASSERT_TRUE(icon.has_value()) << "the icon did not appear in the dock's tray";
  // A first start opens the panel once; a click on the desktop closes it, as a user would.
  const auto panel =
      wait_for_window(pid_, [](const Rect& r) { return r.width == 344 && r.height == 506; });
  ASSERT_TRUE(panel.has_value()) << "the first start did not open the panel";
  ASSERT_TRUE(click(Point{400, 400}, 1));
  EXPECT_TRUE(eventually([&] { return web_engine_processes(pid_).empty(); }))
      << "the closed panel's web engine processes stay";

  ASSERT_NO_FATAL_FAILURE(choose(*icon, 0.25));
  std::optional<std::uint64_t> show;
  ASSERT_TRUE(eventually([&] {
    show = show_window_at(x, kPlanned);
    return show.has_value();
  })) << "no override-redirect ARGB window of 1662x1080 at (129, 0) after Play now";
  auto facts = x.facts(*show);
  ASSERT_TRUE(facts.has_value());
  EXPECT_EQ(facts->input_rectangles, 0);  // clicks go through
  EXPECT_NE(x.focus(), *show);
  const auto dock = x.dock();
  ASSERT_TRUE(dock.has_value());
  const auto dock_top = x.top_level(*dock);
  ASSERT_TRUE(dock_top.has_value());
  EXPECT_TRUE(x.above(*show, *dock_top));
  EXPECT_FALSE(web_engine_processes(pid_).empty());

  // Over by the page's end (or the 26 s time-out at the latest): the window and the web engine go.
  EXPECT_TRUE(eventually([&] { return !show_window_at(x, kPlanned).has_value(); }, kShowPatience))
      << "the show window stays";
  EXPECT_TRUE(eventually([&] { return web_engine_processes(pid_).empty(); }))
      << "web engine processes stay: "
      << fmt::format("{}", fmt::join(web_engine_processes(pid_), ", "));

  ASSERT_NO_FATAL_FAILURE(choose(*icon, 0.8));
  const auto code = wait_exit(kPatience);
  ASSERT_TRUE(code.has_value()) << "Quit did not end the app";
  EXPECT_EQ(*code, 0);
}

}  // namespace
}  // namespace skydrift::show_e2e

namespace {
// Windows of other clients come and go between two requests: such errors are no failure.
int ignore_x_error(Display*, XErrorEvent*) {
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  XSetErrorHandler(ignore_x_error);
  testing::AddGlobalTestEnvironment(new skydrift::show_e2e::DesktopOfItsOwn);
  return RUN_ALL_TESTS();
}
