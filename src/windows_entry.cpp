// The process entry of skydrift.exe: --version and --help, else the app until it quits.
// windows.h first: the other system headers build on it.
// clang-format off
#include <windows.h>
// clang-format on

#include <fmt/core.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "main/command_line.hpp"
#include "platform/windows/common/wide.hpp"
#include "skydrift/build_identity.hpp"
#include "windows_app.hpp"

namespace {

// The command line as the system splits it, in UTF-8, the program path first.
std::vector<std::string> arguments() {
  std::vector<std::string> args;
  int count = 0;
  wchar_t** split = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (split == nullptr) return args;
  for (int i = 0; i < count; ++i) args.push_back(skydrift::win::narrow(split[i]));
  ::LocalFree(split);
  return args;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  using namespace skydrift;
  // Handed to a running copy as they are; beyond --version and --help the app never reads them.
  std::vector<std::string> args = arguments();
  if (auto answer = answer_without_starting(args, kBuildIdentity)) {
    fmt::print("{}", *answer);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  run_windows_app(std::move(args));
}
