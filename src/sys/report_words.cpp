/*
 * Keeps one constant record of phrases per system and returns it by reference, so callers can hold
 * on to it for the life of the program. The caller picks the system by picking the function. Each
 * record also carries a function pointer, so a state number is worded by the same system as the
 * phrases.
 */
#include "sys/report_words.hpp"

#include "sys/notification.hpp"

namespace skydrift {

const ReportWords& windows_report_words() {
  static constexpr ReportWords kWords{
      .system_label = "windows",
      .web_engine_label = "webview2",
      .web_engine = "WebView2",
      .app_theme = "Windows app mode",
      .login_item = "Windows' Run value",
      .focus_refused = "Windows refused",
      .mono_icon = "D: white/black like Windows' own",
      .screenshot = "GDI BitBlt",
      .screenshot_short = "GDI",
      .events = "Windows' events",
      .quiet = "Windows quiet",
      .now = "Windows now",
      .notification_state_name = notification_state_name,
  };
  return kWords;
}

const ReportWords& linux_report_words() {
  // Here login_item holds a "{}" to be filled in, while the Windows text has none, so code that
  // prints it must cope with both.
  static constexpr ReportWords kWords{
      .system_label = "system",
      .web_engine_label = "WebKitGTK",
      .web_engine = "WebKitGTK",
      .app_theme = "the desktop's colour scheme",
      .login_item = "the autostart entry {}",
      .focus_refused = "the window manager refused",
      .mono_icon = "D: white/black like the desktop's own",
      .screenshot = "XGetImage of the root window, the area",
      .screenshot_short = "XGetImage",
      .events = "the system's events (logind, the screensaver service, X11, the clock)",
      .quiet = "do not disturb",
      .now = "the desktop now",
      .notification_state_name = linux_notification_state_name,
  };
  return kWords;
}

std::string_view linux_notification_state_name(std::uint32_t state) {
  // Only 2 has a wording of its own; 5 and any other number, 0 included, fall through.
  if (state == 2) return "do not disturb: the notification service holds notifications back";
  return "accepts notifications";
}

}  // namespace skydrift
