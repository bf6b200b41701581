#include "platform/windows/facts/window_ops.hpp"

#include <dwmapi.h>
#include <windows.h>

#include "platform/windows/common/error_text.hpp"

namespace skydrift::windows_facts {

namespace {

// Documented DWM values the cross headers lack.
constexpr DWORD kDwmWindowCornerPreference = 33;
constexpr DWORD kDwmCornerRound = 2;
constexpr int kMaxZOrderSteps = 512;

HWND hwnd_of(NativeWindow window) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
}

std::optional<Rect> rect_of(const RECT& r) {
  if (r.right < r.left || r.bottom < r.top) return std::nullopt;
  return Rect{r.left, r.top, static_cast<std::uint32_t>(r.right - r.left),
              static_cast<std::uint32_t>(r.bottom - r.top)};
}

HWND taskbar() {
  return FindWindowW(L"Shell_TrayWnd", nullptr);
}

}  // namespace

std::optional<Rect> window_rect(NativeWindow window) {
  RECT r{};
  if (!GetWindowRect(hwnd_of(window), &r)) return std::nullopt;
  return rect_of(r);
}

std::optional<Rect> client_rect_on_screen(NativeWindow window) {
  const HWND hwnd = hwnd_of(window);
  RECT r{};
  POINT origin{0, 0};
  if (!GetClientRect(hwnd, &r) || !ClientToScreen(hwnd, &origin)) return std::nullopt;
  return Rect{origin.x, origin.y, static_cast<std::uint32_t>(r.right - r.left),
              static_cast<std::uint32_t>(r.bottom - r.top)};
}

std::expected<void, std::string> set_client_rect(NativeWindow window, Rect rect) {
  const HWND hwnd = hwnd_of(window);
  RECT outer{};
  if (!GetWindowRect(hwnd, &outer)) return std::unexpected(win::last_error_text("GetWindowRect"));
  RECT client{};
  if (!GetClientRect(hwnd, &client)) return std::unexpected(win::last_error_text("GetClientRect"));
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  const int frame_width = (outer.right - outer.left) - (client.right - client.left);
  const int frame_height = (outer.bottom - outer.top) - (client.bottom - client.top);
  if (!SetWindowPos(hwnd, nullptr, rect.x + (outer.left - origin.x),
                    rect.y + (outer.top - origin.y), static_cast<int>(rect.width) + frame_width,
                    static_cast<int>(rect.height) + frame_height,
                    SWP_NOOWNERZORDER | SWP_NOACTIVATE | SWP_NOZORDER)) {
    return std::unexpected(win::last_error_text("SetWindowPos"));
  }
  return {};
}

bool bring_to_front(NativeWindow window) {
  const HWND hwnd = hwnd_of(window);
  SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
  return SetForegroundWindow(hwnd) != FALSE;
}

void make_tool_window(NativeWindow window) {
  const HWND hwnd = hwnd_of(window);
  auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
  style = (style & ~static_cast<DWORD>(WS_EX_APPWINDOW)) | WS_EX_TOOLWINDOW;
  SetWindowLongPtrW(hwnd, GWL_EXSTYLE, static_cast<LONG_PTR>(style));
  const DWORD corners = kDwmCornerRound;
  DwmSetWindowAttribute(hwnd, kDwmWindowCornerPreference, &corners, sizeof(corners));
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
}

std::optional<Rect> tray_area_rect() {
  const HWND bar = taskbar();
  if (!bar) return std::nullopt;
  const HWND area = FindWindowExW(bar, nullptr, L"TrayNotifyWnd", nullptr);
  if (!area) return std::nullopt;
  auto rect = window_rect(reinterpret_cast<std::uintptr_t>(area));
  if (!rect || rect->width == 0 || rect->height == 0) return std::nullopt;
  return rect;
}

std::uint32_t ex_style(NativeWindow window) {
  const HWND hwnd = hwnd_of(window);
  if (!IsWindow(hwnd)) return 0;
  return static_cast<std::uint32_t>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
}

bool taskbar_above(NativeWindow window) {
  const HWND bar = taskbar();
  if (!bar) return false;
  HWND at = hwnd_of(window);
  for (int step = 0; step < kMaxZOrderSteps; ++step) {
    at = GetWindow(at, GW_HWNDPREV);
    if (!at) return false;
    if (at == bar) return true;
  }
  return false;
}

bool put_back_over_taskbar(NativeWindow window) {
  if (!taskbar_above(window)) return false;
  const HWND bar = taskbar();
  HWND after = bar ? GetWindow(bar, GW_HWNDPREV) : nullptr;
  if (!after) after = HWND_TOPMOST;
  SetWindowPos(hwnd_of(window), after, 0, 0, 0, 0,
               SWP_ASYNCWINDOWPOS | SWP_NOOWNERZORDER | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
  return true;
}

}  // namespace skydrift::windows_facts
