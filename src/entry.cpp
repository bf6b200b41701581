// The process entry: --version and --help, else the app until it quits.
#include <fmt/core.h>

#include <cstdio>
#include <string>
#include <vector>

#include "linux_app.hpp"
#include "main/command_line.hpp"
#include "skydrift/build_identity.hpp"

int main(int argc, char** argv) {
  using namespace skydrift;
  // Handed to a running copy as they are; beyond --version and --help the app never reads them.
  std::vector<std::string> args(argv, argv + argc);
  // --version and --help are answered before the display or a running copy is touched.
  if (auto answer = answer_without_starting(args, kBuildIdentity)) {
    fmt::print("{}", *answer);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  run_linux_app(std::move(args));
}
