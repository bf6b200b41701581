// tray_click: a right click on the notification-area icon, as the mouse messages Wine's own icon
// window gets from a click (its explorer then tells the app). Under load Wine sometimes keeps
// the icon's old place after tint2 docks it, and routes a real click at the docked icon to
// tint2's panel instead; these messages reach the icon whatever place Wine holds for it.
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

// Wine's icon window of the notification area, found by its class among every window.
BOOL CALLBACK look(HWND window, LPARAM found) {
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, 64);
  if (std::wcscmp(name, L"__winex11_tray_icon") != 0 || !::IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

}  // namespace

int main() {
  // The test's desktop holds one app's icon at a time.
  HWND icon = nullptr;
  ::EnumChildWindows(::GetDesktopWindow(), look, reinterpret_cast<LPARAM>(&icon));
  if (icon == nullptr) {
    std::printf("no icon window\n");
    return 1;
  }
  RECT client{};
  ::GetClientRect(icon, &client);
  const LPARAM at = MAKELPARAM(client.right / 2, client.bottom / 2);
  if (!::PostMessageW(icon, WM_RBUTTONDOWN, MK_RBUTTON, at) ||
      !::PostMessageW(icon, WM_RBUTTONUP, 0, at)) {
    std::printf("PostMessageW failed: %lu\n", ::GetLastError());
    return 1;
  }
  std::printf("right click posted to the icon window\n");
  return 0;
}
