// The handler of the system events: each event the watcher delivers is counted for the mode
// check, written to the app log and passed to the schedule driver, in that order. Runs on the
// events thread; everything it reaches comes through its hooks.
#pragma once

#include <functional>
#include <memory>
#include <skydrift/schedule/driver.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event_source.hpp"

namespace skydrift {

struct EventHandlerHooks {
  // The app's driver from its set-once slot; null until it exists (every event is then
  // dropped, not even logged).
  std::function<std::shared_ptr<schedule::Driver>()> driver;
  // The away facts (the same query as the driver's probe hook).
  std::function<std::vector<schedule::AwayFact>()> away_facts;
  std::function<bool()> screensaver_running;
  // The tray icon's refresh: true when it changed the icon. Empty while the app handle is not
  // known yet (a change of the look then does nothing).
  std::function<bool()> refresh_tray_icon;
  // Default: the app log's append.
  std::function<void(std::string line)> log;
  // Default: the process's event counts.
  std::function<void(std::string_view name)> count_event;
};

// Handles one event.
void handle_system_event(SystemEvent event, const EventHandlerHooks& hooks);

// The handler to give the events watcher's start, with the defaults filled in.
SystemEventHandler make_system_event_handler(EventHandlerHooks hooks);

}  // namespace skydrift
