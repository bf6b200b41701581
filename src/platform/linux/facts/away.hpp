// The away facts: logind's session (LockedHint, Active) on the system bus, and whether a
// screensaver runs (org.freedesktop.ScreenSaver GetActive, else the XScreenSaver extension).
#pragma once

#include <vector>

#include "platform/system_facts.hpp"

namespace skydrift::linux_facts {

bool screensaver_running();

// ("lock", LockedHint) and ("session", not Active) when logind answers for this process's
// session, then ("screensaver", screensaver_running()) always.
std::vector<AwayFact> away_facts();

}  // namespace skydrift::linux_facts
