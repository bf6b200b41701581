// The Windows events watcher: the thread "skydrift-events" with the hidden window
// "SkydriftEvents" ("Skydrift events") that takes the power, session, display, clock and look
// messages, and the two WinEvent hooks for the screensaver, on its own message loop.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "platform/event_source.hpp"

namespace skydrift::win_events {

inline constexpr wchar_t kEventsClass[] = L"SkydriftEvents";
inline constexpr wchar_t kEventsTitle[] = L"Skydrift events";

// The registrations the thread makes, replaceable so that a test can have one refused (Wine
// accepts them all and then sends nothing).
struct Registrations {
  std::function<bool(HWND)> session;  // empty: WTSRegisterSessionNotification
  std::function<bool(HWND)> display;  // empty: RegisterPowerSettingNotification
  std::function<HWINEVENTHOOK(DWORD event, WINEVENTPROC procedure)> hook;  // empty: SetWinEventHook
};

// The watcher ends its thread when destroyed (the app never destroys it; tests do).
std::unique_ptr<EventSource> make_windows_event_source(Registrations registrations = {});

}  // namespace skydrift::win_events
