// window_at <x> <y>: the window Wine would send a click at that point of the screen to, as
// "<class> <program>" (program: the file name of the window's process). Wine routes a click by
// its own window tree, which takes a new window's place a moment apart from X showing it: the
// end-to-end test clicks the tray icon and the menu only once Wine names them here.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: window_at <x> <y>\n");
    return 2;
  }
  const POINT at{std::atoi(argv[1]), std::atoi(argv[2])};
  const HWND hit = ::WindowFromPoint(at);
  if (hit == nullptr || !::IsWindowVisible(hit)) {
    std::printf("none\n");
    return 1;
  }
  wchar_t name[128] = {};
  ::GetClassNameW(hit, name, 128);
  DWORD pid = 0;
  ::GetWindowThreadProcessId(hit, &pid);
  wchar_t path[MAX_PATH] = L"?";
  if (HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)) {
    DWORD size = MAX_PATH;
    if (!::QueryFullProcessImageNameW(process, 0, path, &size)) std::wcscpy(path, L"?");
    ::CloseHandle(process);
  }
  const wchar_t* slash = std::wcsrchr(path, L'\\');
  std::printf("%ls %ls\n", name, slash ? slash + 1 : path);
  return 0;
}
