// The GDI screenshot of a screen rectangle: BitBlt with SRCCOPY | CAPTUREBLT from the screen's
// DC into a top-down 32-bit DIB.
#pragma once

#include <expected>
#include <string>

#include "platform/system_facts.hpp"

namespace skydrift::windows_facts {

std::expected<Screenshot, std::string> screenshot(Rect rect);

}  // namespace skydrift::windows_facts
