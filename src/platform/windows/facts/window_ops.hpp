// Rectangles, z-order and styles of native windows (HWNDs), and the taskbar's notification
// area. A window that is gone gives the operation's fallback.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "platform/types.hpp"

namespace skydrift::windows_facts {

std::optional<Rect> window_rect(NativeWindow window);
std::optional<Rect> client_rect_on_screen(NativeWindow window);
std::expected<void, std::string> set_client_rect(NativeWindow window, Rect rect);
bool bring_to_front(NativeWindow window);
void make_tool_window(NativeWindow window);
std::optional<Rect> tray_area_rect();
std::uint32_t ex_style(NativeWindow window);
bool taskbar_above(NativeWindow window);
bool put_back_over_taskbar(NativeWindow window);

}  // namespace skydrift::windows_facts
