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
#include "tray_app.hpp"
#include "x_looks.hpp"

extern char** environ;

namespace skydrift::show_e2e {
namespace {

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

class TheApp : public TrayApp {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(start(SKYDRIFT_APP)); }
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

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  XSetErrorHandler(skydrift::show_e2e::ignore_x_error);
  testing::AddGlobalTestEnvironment(new skydrift::show_e2e::DesktopOfItsOwn);
  return RUN_ALL_TESTS();
}
