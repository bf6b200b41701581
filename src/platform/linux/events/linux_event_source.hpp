// The Linux events watcher: the thread "skydrift-events" with a GMainContext of its own, on
// which one small provider per system source (logind, the screensaver, the display's power,
// the clock, the look) registers and delivers SystemEvents.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/event_source.hpp"

namespace skydrift::linux_events {

class EventProvider;

struct EventSourceOptions {
  std::string system_bus_address;    // empty: the system bus (DBUS_SYSTEM_BUS_ADDRESS honoured)
  std::string session_bus_address;   // empty: the session bus
  std::string display;               // empty: $DISPLAY
  std::string zone_folder = "/etc";  // the folder holding the time-zone link
  std::string zone_file = "localtime";
};

// Every provider this platform has, in the order they register.
std::vector<std::unique_ptr<EventProvider>> default_event_providers();

}  // namespace skydrift::linux_events

namespace skydrift {

// The app's events watcher with every provider.
std::unique_ptr<EventSource> make_linux_event_source(linux_events::EventSourceOptions options = {});

// The same with a chosen set of providers (tests, or a desktop that lacks a source).
std::unique_ptr<EventSource> make_linux_event_source(
    linux_events::EventSourceOptions options,
    std::vector<std::unique_ptr<linux_events::EventProvider>> providers);

}  // namespace skydrift
