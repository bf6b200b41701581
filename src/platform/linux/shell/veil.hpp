// The veil of a managed web window: a web view draws nothing while its window is unmapped, so a
// window mapped as it is would show only its background until the page's first frame. A veiled
// window is mapped fully transparent (the window manager copies the opacity to its frame, which
// is what the compositor draws) and comes into view once the page has drawn a frame in it, or
// after a deadline should the page never draw. Main thread.
#pragma once

#include "platform/linux/shell/web_window.hpp"

namespace skydrift::linux_shell {

// Maps the hidden window see-through and starts waiting for the page's frame.
void map_veiled(WebWindow& window);

// Stops waiting (the window goes); the window stays as it is.
void drop_veil(WebWindow& window);

}  // namespace skydrift::linux_shell
