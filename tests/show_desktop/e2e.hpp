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

// Polls the page until the frame it presents lies in [from, to] of media time; that time.
std::optional<double> wait_for_media_time(const std::string& label, double from, double to);

// The held frames (640 to 720) in media seconds, with a margin inside for a frame in flight.
inline constexpr double kHeldFrom = 10.85;
inline constexpr double kHeldTo = 11.8;
inline constexpr double kHeldEnd = 12.0;
inline constexpr int kHeldFrame = 680;

// Every test starts with no show and ends once its show is over.
class ShowDesktop : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace skydrift::show_e2e
