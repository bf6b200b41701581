// What the show's desktop tests share: the app harness of this executable (one app per
// process, on the virtual desktop started by main) and the steps of a show they all take.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "app_harness.hpp"

namespace skydrift::show_e2e {

AppHarness& harness();

// The show the way the tray's and the panel's Play now start one; waits until its window is
// shown. Nothing when no show came up.
struct Playing {
  std::uint64_t id = 0;
  std::string label;
  NativeWindow window = 0;
  Rect place;
};
std::optional<Playing> play_now_and_wait_shown();

// A frame within the held frames (640 to 720, one still picture), and its media time.
inline constexpr int kHeldFrame = 680;
inline constexpr double kHeldAt = 0.007 + kHeldFrame / 60.0;

// Every test starts with no show and ends once its show is over.
class ShowDesktop : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace skydrift::show_e2e
