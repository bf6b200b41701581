/*
 * Runs the desktop script through a shell, copies the variables it exports into this process and
 * keeps the desktop's folder for the later stop. That folder doubles as the state: while it is
 * empty, start() launches a desktop and stop() does nothing.
 */
#include "virtual_desktop.hpp"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace skydrift::show_e2e {

CommandResult run_command(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char chunk[512];
  while (std::size_t got = fread(chunk, 1, sizeof chunk, pipe)) result.out.append(chunk, got);
  const int status = pclose(pipe);
  // A command ended by a signal has no exit code and gives -1, as does a pipe that never opened.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

namespace {

// Lines of the form: export NAME='value'
std::string take_environment(const std::string& file) {
  std::ifstream in(file);
  std::string dir;
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("export ")) continue;
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    // The name begins after the 7 characters of "export ": in export A='b' the equals sign is at
    // 8, so the name is A, and the value loses its quotes to become b.
    const std::string name = line.substr(7, equals - 7);
    std::string value = line.substr(equals + 1);
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
      value = value.substr(1, value.size() - 2);
    }
    setenv(name.c_str(), value.c_str(), 1);
    if (name == "SKYDRIFT_DESKTOP_DIR") dir = value;
  }
  return dir;
}

}  // namespace

std::expected<void, std::string> VirtualDesktop::start() {
  const std::string script = std::string(SKYDRIFT_SOURCE_DIR) + "/scripts/desktop";
  // A writable array, because mkstemp puts the chosen name in place of the X's.
  char env_template[] = "/tmp/skydrift-e2e-env.XXXXXX";
  const int fd = mkstemp(env_template);
  if (fd < 0) return std::unexpected(std::string("mkstemp failed"));
  close(fd);
  const std::string env_file = env_template;
  std::string last;
  for (int attempt = 0; attempt < 2 && dir_.empty(); ++attempt) {
    auto started = run_command(script + " start --env " + env_file + " 2>&1");
    if (started.status == 0) {
      dir_ = take_environment(env_file);
    } else {
      last = started.out;
    }
  }
  std::remove(env_file.c_str());
  if (dir_.empty()) return std::unexpected("the virtual desktop did not start: " + last);
  return {};
}

void VirtualDesktop::stop() {
  if (dir_.empty()) return;
  run_command(std::string(SKYDRIFT_SOURCE_DIR) + "/scripts/desktop stop '" + dir_ + "'");
  dir_.clear();
}

}  // namespace skydrift::show_e2e
