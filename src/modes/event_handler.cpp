/*
 * Turns one system event into a count, a log line and a call to the driver.
 * make_system_event_handler fills in the count and log hooks where they are empty and returns a
 * closure that passes each event to handle_system_event, where a switch picks the texts and the
 * reason. An away and its end share one reason: lock and unlock both pass "lock", and a text
 * changed on one side alone would no longer match.
 */
#include "modes/event_handler.hpp"

#include <utility>

#include "modes/app_log.hpp"
#include "modes/event_counts.hpp"

namespace skydrift {
namespace {

// One row: what is counted and written, then what the driver is told.
struct Row {
  std::string_view count;
  std::string_view line;
};

void tell(const EventHandlerHooks& hooks, Row row) {
  if (hooks.count_event) hooks.count_event(row.count);
  if (hooks.log) hooks.log(std::string(row.line));
}

void away(const EventHandlerHooks& hooks, schedule::Driver& driver, Row row,
          std::string_view reason) {
  tell(hooks, row);
  driver.away(reason);
}

void back(const EventHandlerHooks& hooks, schedule::Driver& driver, Row row,
          std::string_view reason) {
  tell(hooks, row);
  // The facts are asked for after the event is logged and before the driver is told; without the
  // hook the driver gets an empty list.
  const auto facts = hooks.away_facts ? hooks.away_facts() : std::vector<schedule::AwayFact>{};
  driver.back(reason, facts);
}

}  // namespace

void handle_system_event(SystemEvent event, const EventHandlerHooks& hooks) {
  // The shared_ptr is held in this local for the whole call, so the driver can't be destroyed
  // while the event is handled.
  const auto driver = hooks.driver ? hooks.driver() : nullptr;
  if (!driver) return;
  switch (event) {
    case SystemEvent::sleep:
      away(hooks, *driver, {"sleep", "event: sleep (PBT_APMSUSPEND)"}, "sleep");
      break;
    case SystemEvent::wake:
      back(hooks, *driver, {"wake", "event: wake (PBT_APMRESUME*)"}, "sleep");
      break;
    case SystemEvent::screens_off:
      away(hooks, *driver, {"screens off", "event: the screens off (GUID_CONSOLE_DISPLAY_STATE 0)"},
           "screens");
      break;
    case SystemEvent::screens_on:
      // Only an end of the away counts: an "on" while the screens are on is dropped whole.
      if (!driver->is_away("screens")) break;
      back(hooks, *driver, {"screens on", "event: the screens on (GUID_CONSOLE_DISPLAY_STATE 1/2)"},
           "screens");
      break;
    case SystemEvent::lock:
      away(hooks, *driver, {"lock", "event: lock (WTS_SESSION_LOCK)"}, "lock");
      break;
    case SystemEvent::unlock:
      back(hooks, *driver, {"unlock", "event: unlock (WTS_SESSION_UNLOCK)"}, "lock");
      break;
    case SystemEvent::session_away:
      away(hooks, *driver,
           {"session away", "event: the session left the screen (WTS_*_DISCONNECT)"}, "session");
      break;
    case SystemEvent::session_back:
      back(hooks, *driver,
           {"session back", "event: the session is on the screen again (WTS_*_CONNECT)"},
           "session");
      break;
    case SystemEvent::screensaver_check: {
      const bool running = hooks.screensaver_running && hooks.screensaver_running();
      // The event does not say whether the screensaver runs, so its state is compared with the
      // driver's: running and not yet away starts an away, over and still away ends it. A check
      // that finds no change counts and logs nothing.
      const bool away_for_it = driver->is_away("screensaver");
      if (running && !away_for_it) {
        away(hooks, *driver,
             {"screensaver on", "event: the screensaver runs (SPI_GETSCREENSAVERRUNNING)"},
             "screensaver");
      } else if (!running && away_for_it) {
        back(hooks, *driver, {"screensaver off", "event: the screensaver is over"}, "screensaver");
      }
      break;
    }
    case SystemEvent::clock_changed:
      tell(hooks, {"clock changed", "event: the clock or the time zone changed (WM_TIMECHANGE)"});
      driver->clock_changed();
      break;
    case SystemEvent::look_changed:
      // The refresh writes its own line; only a change of the icon is counted.
      if (hooks.refresh_tray_icon && hooks.refresh_tray_icon() && hooks.count_event) {
        hooks.count_event("look changed");
      }
      break;
  }
}

namespace {

// Only log and count_event get a default; the other hooks may stay empty and are tested where they
// are used.
EventHandlerHooks with_defaults(EventHandlerHooks hooks) {
  if (!hooks.log) hooks.log = [](const std::string& line) { app_log().append(line); };
  if (!hooks.count_event) {
    hooks.count_event = [](std::string_view name) { event_counts().count_event(name); };
  }
  return hooks;
}

}  // namespace

SystemEventHandler make_system_event_handler(EventHandlerHooks hooks) {
  return [hooks = with_defaults(std::move(hooks))](SystemEvent event) {
    handle_system_event(event, hooks);
  };
}

}  // namespace skydrift
