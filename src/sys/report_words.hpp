// The words of the diagnostics' reports that name the system's own facilities: the version
// line's label, the web engine, the theme's source, the login item, the screenshot, the system
// events, the quiet state and the notification states. The reports keep their layout; each
// system's words name what it really measures there. The composition picks the record.
#pragma once

#include <cstdint>
#include <string_view>

namespace skydrift {

struct ReportWords {
  std::string_view system_label;      // before the version text: "{}: {}"
  std::string_view web_engine_label;  // before the engine's version: "{}: {}"
  std::string_view web_engine;        // in phrases: "{} unloaded", "app + {}"
  std::string_view app_theme;         // where the apps' theme is read from
  std::string_view login_item;        // the launch-at-login record; "{}" is its place
  std::string_view focus_refused;     // who refused the panel the input focus
  std::string_view mono_icon;         // the "mono" tray icon's description
  std::string_view screenshot;        // how the screenshots are taken
  std::string_view screenshot_short;  // in "or {} does not see it"
  std::string_view events;            // the system events' source
  std::string_view quiet;             // what "skipped (... quiet)" counts
  std::string_view now;               // the notification state line's subject
  std::string_view (*notification_state_name)(std::uint32_t state);
};

// The words of Windows: WebView2, GDI, the Run value, Windows' notification states.
const ReportWords& windows_report_words();
// The words of Linux: WebKitGTK, XGetImage of the root window, the autostart entry, logind
// and the screensaver service, do not disturb.
const ReportWords& linux_report_words();

// On Linux the notification state is do not disturb (2) or not (5).
std::string_view linux_notification_state_name(std::uint32_t state);

}  // namespace skydrift
