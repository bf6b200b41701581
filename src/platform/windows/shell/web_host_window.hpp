// The host window of one web window: a plain Win32 window of the app's own class, made hidden
// with the styles of its kind, that tells its owner of size, focus and destruction.
#pragma once

#include <windows.h>

#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "platform/shell.hpp"
#include "platform/windows/shell/web_styles.hpp"

namespace skydrift::win {

struct HostWindowEvents {
  // What the host paints under the webview (the window's background); nothing for a
  // transparent one.
  std::optional<COLORREF> background;
  std::function<void()> resized;
  std::function<void()> deactivated;
  std::function<void()> focused;  // the webview takes the focus from its host
};

// Made at the window's logical rectangle on the monitor it lands on (its DPI), hidden, with the
// window's background (events->background is set from it). `events` must outlive the window. A look
// that cannot be had (the rounded corners) goes to `log`.
std::expected<HWND, std::string> make_host_window(const WebWindowSpec& spec,
                                                  const WebWindowStyles& styles,
                                                  HostWindowEvents* events,
                                                  const std::function<void(std::string)>& log);

// The Windows build number (0 when it cannot be read).
std::uint32_t windows_build_number();

}  // namespace skydrift::win
