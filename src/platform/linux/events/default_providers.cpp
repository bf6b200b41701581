#include "platform/linux/events/providers.hpp"

namespace skydrift::linux_events {

// The sources that need no bus come first: a bus that is slow to answer delays only the
// providers that use it.
std::vector<std::unique_ptr<EventProvider>> default_event_providers() {
  std::vector<std::unique_ptr<EventProvider>> providers;
  providers.push_back(make_clock_provider());
  providers.push_back(make_xsettings_look_provider());
  providers.push_back(make_monitors_look_provider());
  providers.push_back(make_logind_sleep_provider());
  providers.push_back(make_session_lock_provider());
  providers.push_back(make_session_active_provider());
  providers.push_back(make_display_power_provider());
  providers.push_back(make_screensaver_provider());
  providers.push_back(make_portal_look_provider());
  return providers;
}

}  // namespace skydrift::linux_events
