// Runs a command through /bin/sh for a test: its exit status and standard output.
#pragma once

#include <sys/wait.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace skydrift::testing {

struct CommandResult {
  int status = -1;  // -1 when it did not run or did not exit
  std::string out;
};

inline CommandResult run_command(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char chunk[512];
  while (std::size_t got = fread(chunk, 1, sizeof chunk, pipe)) result.out.append(chunk, got);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace skydrift::testing
