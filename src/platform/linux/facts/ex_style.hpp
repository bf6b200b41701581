// A window's X11 facts in the form of the extended style the self-test report prints.
#pragma once

#include <cstdint>

#include "platform/types.hpp"

namespace skydrift::linux_facts {

// Topmost: override-redirect or kept above; tool window: skipped by the taskbar; no-activate:
// it takes no input focus; click-through: an empty input shape (on its frame too, when
// framed); layered: a 32-bit ARGB visual. 0 for a window that is gone.
std::uint32_t ex_style(NativeWindow window);

}  // namespace skydrift::linux_facts
