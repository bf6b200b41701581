// Window facts and operations through the X server: rectangles, client-area placing, bringing
// to the front, the tool-window style, the tray area, the taskbar (the dock window holding the
// system tray) and the stacking order against it.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "platform/types.hpp"

namespace skydrift::linux_facts {

std::optional<Rect> window_rect(NativeWindow window);  // the frame's, when framed
std::optional<Rect> client_rect_on_screen(NativeWindow window);
std::expected<void, std::string> set_client_rect(NativeWindow window, Rect rect);
bool bring_to_front(NativeWindow window, std::uint32_t user_time);
void make_tool_window(NativeWindow window);
std::optional<Rect> tray_area_rect();
// The icon size the system tray asks of its icons (_NET_SYSTEM_TRAY_ICON_SIZE on the tray's
// owner), physical pixels; none when there is no tray or it does not say.
std::optional<std::uint32_t> tray_icon_size();
std::optional<NativeWindow> taskbar_window();  // the dock's top-level window
bool taskbar_above(NativeWindow window);
bool put_back_over_taskbar(NativeWindow window);

}  // namespace skydrift::linux_facts
