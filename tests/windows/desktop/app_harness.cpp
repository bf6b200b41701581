// skydrift.exe as the end-to-end test runs it: the same app, with every app-log line also
// written to standard output as it is stored, so that the test can read what the app did.

// windows.h first: the other system headers build on it.
// clang-format off
#include <windows.h>
// clang-format on

#include <shellapi.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/windows/common/wide.hpp"
#include "windows_app.hpp"

namespace {

// Under the log's lock: a plain system write, no lock of its own.
void write_line(std::string_view line) {
  std::string text(line);
  text += '\n';
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  std::vector<std::string> args;
  int count = 0;
  if (wchar_t** split = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
    for (int i = 0; i < count; ++i) args.push_back(skydrift::win::narrow(split[i]));
    ::LocalFree(split);
  }
  skydrift::WindowsAppTaps taps;
  taps.log_line = write_line;
  skydrift::run_windows_app(std::move(args), taps);
}
