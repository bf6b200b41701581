// The app's page-command part: the command table bound to the app's `Shows` and `Panel`, a
// worker pool for the show commands, and the panel side.
#pragma once

#include <functional>

#include "main/app.hpp"

namespace skydrift {

// For AppParts::page_command. The table is built at the first call (after setup has made
// `Panel`); until `Shows` and `Panel` exist every call is rejected. Its pool lives until the
// process ends.
std::function<void(App&, PageCall)> page_command_part();

}  // namespace skydrift
