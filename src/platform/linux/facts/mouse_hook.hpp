// The outside-click hook: XInput2 raw button presses (left, middle, right) anywhere on the
// screen, seen on a thread of its own with its own X connection. The callback is set once for
// the process; installing and removing are idempotent.
#pragma once

#include <functional>

#include "platform/types.hpp"

namespace skydrift::linux_facts {

void install_mouse_hook(std::function<void(Point)> callback);
void remove_mouse_hook();

}  // namespace skydrift::linux_facts
