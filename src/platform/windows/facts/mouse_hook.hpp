// The low-level mouse hook (WH_MOUSE_LL): left, right and middle presses anywhere on the
// screen, delivered on the installing thread while it pumps messages. The callback is set once
// for the process; the hook's handle lives in one atomic slot, so installing and removing twice
// are harmless.
#pragma once

#include <functional>

#include "platform/types.hpp"

namespace skydrift::windows_facts {

void install_mouse_hook(std::function<void(Point)> callback);
void remove_mouse_hook();

}  // namespace skydrift::windows_facts
