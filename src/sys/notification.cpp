/*
 * Turns a notification state number into words for a report on what holds notifications back.
 * Numbers without a case of their own, such as 0, 5 or 8, read as accepting notifications.
 */
#include "sys/notification.hpp"

namespace skydrift {

std::string_view notification_state_name(std::uint32_t state) {
  switch (state) {
    case 1:
      return "nobody at the screen (Windows says: locked, screensaver or another user)";
    case 2:
      return "a full-screen app is on (a game, a video in full screen) or the presentation "
             "settings";
    case 3:
      return "a full-screen Direct3D app (a game) is on";
    case 4:
      return "presentation mode is on";
    case 6:
      return "Windows' quiet time (the first hour after an upgrade)";
    case 7:
      return "a full-screen Store app is on";
    default:
      return "accepts notifications";
  }
}

}  // namespace skydrift
