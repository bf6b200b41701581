/*
 * Makes the Win32 window that a webview sits in and passes its size and focus messages on to the
 * owner's callbacks. The owner's HostWindowEvents pointer travels through CreateWindowExW into the
 * window's user data, where the window procedure looks it up for each message, so the struct must
 * stay at its address until the window is gone. The window is made invisible, then placed, given
 * its alpha and corners, and shown last, so that none of the steps is seen.
 */
#include "platform/windows/shell/web_host_window.hpp"

#include <dwmapi.h>
#include <fmt/core.h>

#include "platform/windows/common/error_text.hpp"
#include "platform/windows/common/handles.hpp"
#include "platform/windows/common/wide.hpp"

namespace skydrift::win {

namespace {

constexpr const wchar_t* kClassName = L"SkydriftWebWindow";
// DWMWA_WINDOW_CORNER_PREFERENCE and DWMWCP_ROUND, from Windows 11's dwmapi.h.
constexpr DWORD kCornerPreference = 33;
constexpr DWORD kCornerRound = 2;

// WM_NCCREATE stores the pointer passed at creation. A message that comes before it or after
// WM_NCDESTROY finds null user data, as does a window made without events, so every use checks
// events first.
LRESULT CALLBACK host_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  const auto* events =
      reinterpret_cast<const HostWindowEvents*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_SIZE:
      if (events && events->resized) events->resized();
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE && events && events->deactivated) events->deactivated();
      break;  // the default gives an activated window the keyboard focus (WM_SETFOCUS below)
    case WM_SETFOCUS:
      if (events && events->focused) events->focused();
      return 0;
    case WM_CLOSE:  // only the app closes its web windows
      return 0;
    case WM_ERASEBKGND:
      // Under the webview until its first frame; a transparent host paints nothing.
      if (events && events->background) {
        RECT area{};
        GetClientRect(window, &area);
        UniqueGdiObject<HBRUSH> brush(CreateSolidBrush(*events->background));
        if (brush) FillRect(reinterpret_cast<HDC>(wparam), &area, brush.get());
      }
      // Nonzero says the background is dealt with, also when nothing was painted, so Windows does
      // not leave it marked for erasing.
      return 1;
    case WM_NCDESTROY:
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// A class name can be registered only once in a process, so the result of the first call is kept,
// an error included, and each later call returns it.
std::expected<void, std::string> register_class() {
  static const std::expected<void, std::string> registered =
      []() -> std::expected<void, std::string> {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = host_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.lpszClassName = kClassName;
    if (RegisterClassExW(&window_class) == 0)
      return std::unexpected(last_error_text("RegisterClassExW"));
    return {};
  }();
  return registered;
}

}  // namespace

std::expected<HWND, std::string> make_host_window(const WebWindowSpec& spec,
                                                  const WebWindowStyles& styles,
                                                  HostWindowEvents* events,
                                                  const std::function<void(std::string)>& log) {
  if (auto registered = register_class(); !registered) return std::unexpected(registered.error());
  if (events && !spec.transparent) {
    // Red is the top byte and the alpha in the lowest byte is dropped: 0x336699CC gives RGB(0x33,
    // 0x66, 0x99).
    const std::uint32_t rgba = spec.background_rgba;
    events->background = RGB(rgba >> 24 & 0xFF, rgba >> 16 & 0xFF, rgba >> 8 & 0xFF);
  }
  // The DPI is known only once the window is on a monitor, so it is first made at scale 1 and then
  // moved. WS_VISIBLE is masked out below, since it would show the window before it is placed.
  const PhysicalRect first = physical_rect(spec, 1.0);
  HWND window =
      CreateWindowExW(styles.ex_style, kClassName, widen(spec.title).c_str(),
                      styles.style & ~static_cast<DWORD>(WS_VISIBLE), first.x, first.y, first.width,
                      first.height, nullptr, nullptr, GetModuleHandleW(nullptr), events);
  if (window == nullptr) return std::unexpected(last_error_text("CreateWindowExW"));

  // Placed and sized at the scale of the monitor the window is on.
  const UINT dpi = GetDpiForWindow(window);
  // At 144 DPI the scale is 144 / 96 = 1.5, so a logical width of 400 becomes 600 pixels. A DPI of
  // 0 means the call failed and counts as scale 1.
  const PhysicalRect place = physical_rect(spec, dpi > 0 ? dpi / 96.0 : 1.0);
  if (!SetWindowPos(window, nullptr, place.x, place.y, place.width, place.height,
                    SWP_NOZORDER | SWP_NOACTIVATE)) {
    auto text = last_error_text("SetWindowPos");
    DestroyWindow(window);
    return std::unexpected(text);
  }
  // A layered window is drawn only once it has an alpha; the webview gives the pixels theirs.
  if (styles.layered_alpha && !SetLayeredWindowAttributes(window, 0, 255, LWA_ALPHA)) {
    auto text = last_error_text("SetLayeredWindowAttributes");
    DestroyWindow(window);
    return std::unexpected(text);
  }
  if (styles.round_corners) {
    // Only a look: the window stays usable with square corners.
    const DWORD round = kCornerRound;
    const HRESULT hr = DwmSetWindowAttribute(window, kCornerPreference, &round, sizeof round);
    if (FAILED(hr) && log) log(hresult_text(fmt::format("{}: rounded corners", spec.label), hr));
  }
  // SW_SHOWNOACTIVATE leaves the activation with the window that has it, as a window that takes no
  // focus must.
  if (!spec.hidden) ShowWindow(window, spec.focusable ? SW_SHOW : SW_SHOWNOACTIVATE);
  return window;
}

std::uint32_t windows_build_number() {
  // RtlGetVersion tells the truth where GetVersionEx is shimmed by the manifest.
  using RtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  // Each failure here gives 0, which is below kFirstWindows11Build, so the styles then leave out
  // the rounded corners.
  if (ntdll == nullptr) return 0;
  auto get = reinterpret_cast<RtlGetVersion>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
  if (get == nullptr) return 0;
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (get(&info) != 0) return 0;
  return info.dwBuildNumber;
}

}  // namespace skydrift::win
