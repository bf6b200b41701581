// The screenshot of a screen rectangle: the composited pixels as B, G, R, x rows top-down,
// read from the root window with its own X connection.
#pragma once

#include <expected>
#include <string>

#include "platform/system_facts.hpp"

namespace skydrift::linux_facts {

std::expected<Screenshot, std::string> screenshot(Rect rect);

}  // namespace skydrift::linux_facts
