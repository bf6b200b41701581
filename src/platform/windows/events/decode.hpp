// What the events window makes of each message: the SystemEvent it stands for, if any, and
// what the window procedure returns (nothing: DefWindowProcW's result).
#pragma once

#include <windows.h>

#include <optional>

#include "platform/event_source.hpp"

namespace skydrift::win_events {

// GUID_CONSOLE_DISPLAY_STATE.
inline constexpr GUID kConsoleDisplayState = {
    0x6FE69556, 0x704A, 0x47A0, {0x8F, 0x24, 0xC2, 0x8D, 0x93, 0x6F, 0xDA, 0x47}};

struct Decoded {
  std::optional<SystemEvent> event;
  std::optional<LRESULT> result;  // none: hand the message to DefWindowProcW
};

// For WM_POWERBROADCAST with PBT_POWERSETTINGCHANGE, lparam points to a
// POWERBROADCAST_SETTING, as the system sends it.
Decoded decode_message(UINT message, WPARAM wparam, LPARAM lparam);

// The WinEvent hooks' events: foreground and desktop switch ask about the screensaver.
std::optional<SystemEvent> decode_win_event(DWORD event);

}  // namespace skydrift::win_events
