// The outside-click hook: XInput2 raw button presses (left, middle, right) anywhere on the
// screen, seen on a thread of its own with its own X connection and handed to the GLib main
// context of the thread that installed the hook (the main loop's, on the main thread), where
// the callback runs. The callback is set once for the process; installing and removing are
// idempotent; after remove_mouse_hook no press reaches the callback.
#pragma once

#include <functional>

#include "platform/types.hpp"

namespace skydrift::linux_facts {

void install_mouse_hook(std::function<void(Point)> callback);
void remove_mouse_hook();

}  // namespace skydrift::linux_facts
