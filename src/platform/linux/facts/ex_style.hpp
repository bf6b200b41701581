// A window's X11 facts in the form of the extended style the self-test report prints.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/types.hpp"

namespace skydrift::linux_facts {

// Topmost: override-redirect or kept above; tool window: skipped by the taskbar; no-activate:
// it takes no input focus; click-through: an empty input shape (on its frame too, when
// framed); layered: a 32-bit ARGB visual that a compositing manager blends (one owns
// _NET_WM_CM_S{screen}). 0 for a window that is gone.
std::uint32_t ex_style(NativeWindow window);

// The compositing manager: the name of the window owning _NET_WM_CM_S{screen} (its
// _NET_WM_NAME or WM_NAME, else its process's name by _NET_WM_PID), none when none owns it.
struct CompositorOwner {
  std::string selection;            // "_NET_WM_CM_S0"
  std::optional<std::string> name;  // none: no owner; empty: an owner without a name
};
std::optional<CompositorOwner> compositor_owner();  // none: no X display

// "{name} (the owner of _NET_WM_CM_S0)", or "none (no owner of _NET_WM_CM_S0): nothing blends
// the window with the desktop", or "unknown (no X display)".
std::string compositor_text(const std::optional<CompositorOwner>& owner);

}  // namespace skydrift::linux_facts
