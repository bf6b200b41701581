// How a web window's host window is made: its styles for each kind of window (the show's
// transparent, click-through overlay; the panel's tool window; a plain one) and its rectangle
// in physical pixels at a monitor's scale. Plain rules over the window spec.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/shell.hpp"

namespace skydrift::win {

struct WebWindowStyles {
  DWORD style = 0;
  DWORD ex_style = 0;
  // Layered windows are drawn only once they are given an alpha: the host sets 255.
  bool layered_alpha = false;
  // Windows 11's rounded corners (DWMWA_WINDOW_CORNER_PREFERENCE = round) for the panel.
  bool round_corners = false;
};

// Windows 11 starts at build 22000.
inline constexpr std::uint32_t kFirstWindows11Build = 22000;

WebWindowStyles web_window_styles(const WebWindowSpec& spec, std::uint32_t windows_build);

struct PhysicalRect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const PhysicalRect&, const PhysicalRect&) = default;
};

// The window's logical rectangle at `scale` (a scale that is not a usable number counts as 1),
// rounded to whole pixels, at least 1 x 1.
PhysicalRect physical_rect(const WebWindowSpec& spec, double scale);

}  // namespace skydrift::win
