/*
 * Pins the wording for the numbered Windows notification states and the fallback for other
 * numbers.
 */
#include "sys/notification.hpp"

#include <gtest/gtest.h>

namespace skydrift {
namespace {

TEST(NotificationStateName, Table) {
  // States 1 to 7 are the named range. 0, 8, 9 and the largest 32-bit value lie outside it and
  // must read like state 5, not fail.
  const std::pair<std::uint32_t, const char*> cases[] = {
      {1, "nobody at the screen (Windows says: locked, screensaver or another user)"},
      {2, "a full-screen app is on (a game, a video in full screen) or the presentation settings"},
      {3, "a full-screen Direct3D app (a game) is on"},
      {4, "presentation mode is on"},
      {5, "accepts notifications"},
      {6, "Windows' quiet time (the first hour after an upgrade)"},
      {7, "a full-screen Store app is on"},
      {0, "accepts notifications"},
      {8, "accepts notifications"},
      {9, "accepts notifications"},
      {4294967295u, "accepts notifications"},
  };
  for (const auto& [state, name] : cases) EXPECT_EQ(notification_state_name(state), name) << state;
}

}  // namespace
}  // namespace skydrift
