// The app's system-events part: each event the watcher delivers goes to the events handler with
// the app's driver, away facts, screensaver and tray refresh.
#pragma once

#include <functional>

#include "main/app.hpp"

namespace skydrift {

// For AppParts::on_system_event.
std::function<void(App&, SystemEvent)> event_part();

}  // namespace skydrift
