// The monitors as GDK sees them, in physical pixels. Main thread.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.hpp"

namespace skydrift::linux_shell {

std::vector<Monitor> list_monitors();
std::expected<Monitor, std::string> find_primary_monitor();

}  // namespace skydrift::linux_shell
