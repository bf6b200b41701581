// The providers, one per system source. Each is independent: leaving one out of the list
// changes nothing for the others.
#pragma once

#include <memory>

#include "platform/linux/events/event_provider.hpp"

namespace skydrift::linux_events {

// logind's PrepareForSleep on the system bus: sleep, wake.
std::unique_ptr<EventProvider> make_logind_sleep_provider();
// The session's Lock and Unlock signals and its LockedHint: lock, unlock.
std::unique_ptr<EventProvider> make_session_lock_provider();
// The session's Active property: session away, session back.
std::unique_ptr<EventProvider> make_session_active_provider();
// org.freedesktop.ScreenSaver ActiveChanged, else the XScreenSaver extension's notices.
std::unique_ptr<EventProvider> make_screensaver_provider();
// Mutter's PowerSaveMode, else DPMS 1.2 notices of the X server: screens off, on.
std::unique_ptr<EventProvider> make_display_power_provider();
// A timerfd cancelled when the clock is set, and the time-zone link watched by inotify.
std::unique_ptr<EventProvider> make_clock_provider();
// The settings portal's appearance settings (colour scheme, theme).
std::unique_ptr<EventProvider> make_portal_look_provider();
// XSETTINGS (GTK theme, Xft DPI) and the X resources (Xft.dpi).
std::unique_ptr<EventProvider> make_xsettings_look_provider();
// Monitors added, removed, moved or rescaled (RandR).
std::unique_ptr<EventProvider> make_monitors_look_provider();

}  // namespace skydrift::linux_events
