// wine_desktop_holder: keeps the Wine prefix's desktop window up for a test run (cmake/wine-server
// starts it in the background and wineserver -k ends it). Wine closes a desktop a moment after
// its last program ends and brings it back with the next one that needs it; tests starting at
// once then race to bring it back, and the losers' first window fails. Prints "desktop up" once
// the desktop window exists.
#include <windows.h>

#include <cstdio>

int main() {
  if (::GetDesktopWindow() == nullptr) {
    std::fprintf(stderr, "wine_desktop_holder: no desktop window\n");
    return 1;
  }
  // A window of this thread makes the program one of the desktop's users until it ends.
  if (::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                        nullptr) == nullptr) {
    std::fprintf(stderr, "wine_desktop_holder: no window (error %lu)\n", ::GetLastError());
    return 1;
  }
  std::printf("desktop up\n");
  std::fflush(stdout);
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) ::DispatchMessageW(&message);
  return 0;
}
