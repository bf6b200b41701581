// The show's desktop tests: a virtual desktop of this executable's own, the app on it in this
// process (its loop on the main thread), and the tests on a worker.
#include <fmt/core.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "../support/plain_desktop.hpp"
#include "e2e.hpp"
#include "main/wiring.hpp"

namespace skydrift::show_e2e {

namespace {
AppHarness* the_harness = nullptr;
}  // namespace

AppHarness& harness() {
  return *the_harness;
}

std::optional<Playing> play_now_and_wait_shown() {
  AppHarness& h = harness();
  request_play_now(h.shows(), app_play_now_hooks(), "tray menu");
  std::optional<Show> shown;
  if (!eventually([&] {
        shown = h.shows().current();
        return shown && shown->shown && shown->hwnd != 0 && shown->place;
      })) {
    return std::nullopt;
  }
  return Playing{shown->id, shown->label, shown->hwnd, *shown->place};
}

void ShowDesktop::SetUp() {
  ASSERT_TRUE(harness().wait_no_show()) << "a show of an earlier test is still on";
}

void ShowDesktop::TearDown() {
  EXPECT_TRUE(harness().wait_no_show()) << "the show did not end";
}

}  // namespace skydrift::show_e2e

namespace {

bool listing(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]).starts_with("--gtest_list_tests")) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace skydrift::show_e2e;
  testing::InitGoogleTest(&argc, argv);
  if (listing(argc, argv)) return RUN_ALL_TESTS();

  skydrift::testing::PlainDesktop desktop;
  if (auto started = desktop.start(); !started) {
    fmt::print(stderr, "{}\n", started.error());
    return 2;
  }
  desktop.export_variables();
  const int result = AppHarness::run([](AppHarness& h) {
    the_harness = &h;
    return RUN_ALL_TESTS();
  });
  desktop.stop();
  // Workers of the app may still be finishing: no static destructor runs under them.
  std::fflush(nullptr);
  std::_Exit(result);
}
