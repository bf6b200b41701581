// The monitors as GDK sees them, in physical pixels. Main thread.
#pragma once

#include <optional>
#include <vector>

#include "platform/types.hpp"

namespace skydrift::linux_shell {

std::vector<Monitor> list_monitors();
std::optional<Monitor> find_primary_monitor();

}  // namespace skydrift::linux_shell
