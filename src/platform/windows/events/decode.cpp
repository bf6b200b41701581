#include "platform/windows/events/decode.hpp"

#include <wtsapi32.h>

namespace skydrift::win_events {

namespace {

std::optional<SystemEvent> power_event(WPARAM kind, LPARAM lparam) {
  switch (kind) {
    case PBT_APMSUSPEND:
      return SystemEvent::sleep;
    case PBT_APMRESUMESUSPEND:
    case PBT_APMRESUMEAUTOMATIC:
      return SystemEvent::wake;
    case PBT_POWERSETTINGCHANGE: {
      const auto* setting = reinterpret_cast<const POWERBROADCAST_SETTING*>(lparam);
      if (setting == nullptr || !::IsEqualGUID(setting->PowerSetting, kConsoleDisplayState) ||
          setting->DataLength == 0) {
        return std::nullopt;
      }
      return setting->Data[0] == 0 ? SystemEvent::screens_off : SystemEvent::screens_on;
    }
    default:
      return std::nullopt;
  }
}

std::optional<SystemEvent> session_event(WPARAM kind) {
  switch (kind) {
    case WTS_CONSOLE_CONNECT:
    case WTS_REMOTE_CONNECT:
      return SystemEvent::session_back;
    case WTS_CONSOLE_DISCONNECT:
    case WTS_REMOTE_DISCONNECT:
      return SystemEvent::session_away;
    case WTS_SESSION_LOCK:
      return SystemEvent::lock;
    case WTS_SESSION_UNLOCK:
      return SystemEvent::unlock;
    default:
      return std::nullopt;
  }
}

}  // namespace

Decoded decode_message(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_POWERBROADCAST:
      return {power_event(wparam, lparam), TRUE};
    case WM_WTSSESSION_CHANGE:
      return {session_event(wparam), 0};
    case WM_TIMECHANGE:
      return {SystemEvent::clock_changed, 0};
    case WM_SETTINGCHANGE:
    case WM_DISPLAYCHANGE:
    case WM_DPICHANGED:
      return {SystemEvent::look_changed, std::nullopt};
    default:
      return {};
  }
}

std::optional<SystemEvent> decode_win_event(DWORD event) {
  if (event == EVENT_SYSTEM_FOREGROUND || event == EVENT_SYSTEM_DESKTOPSWITCH) {
    return SystemEvent::screensaver_check;
  }
  return std::nullopt;
}

}  // namespace skydrift::win_events
