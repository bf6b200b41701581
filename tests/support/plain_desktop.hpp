// A private virtual desktop (scripts/desktop) without GoogleTest, for benchmarks and for the
// desktop helpers of tests (tests/support/virtual_desktop.hpp): started on request, stopped when
// it goes. The target defines SKYDRIFT_SOURCE_DIR (the repository root).
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <expected>
#include <fstream>
#include <map>
#include <string>
#include <utility>

#include "command.hpp"

namespace skydrift::testing {

class PlainDesktop {
 public:
  PlainDesktop() = default;
  ~PlainDesktop() { stop(); }
  PlainDesktop(const PlainDesktop&) = delete;
  PlainDesktop& operator=(const PlainDesktop&) = delete;

  // `options` go to `scripts/desktop start` as they are, e.g. "--no-tray --size 1024x768".
  // Its variables stay its own until export_variables().
  std::expected<void, std::string> start(const std::string& options = {}) {
    if (ok()) return {};
    char folder[] = "/tmp/skydrift-test-env.XXXXXX";
    if (mkdtemp(folder) == nullptr)
      return std::unexpected(std::string("no folder for the environment file"));
    const std::string env_file = std::string(folder) + "/env";
    std::string last;
    const auto started = run_command(kTimeout + script() + " start " + options + " --env '" +
                                     env_file + "' 2>&1 >/dev/null");
    read_exports(env_file);
    std::remove(env_file.c_str());
    if (started.status != 0) {
      last = "scripts/desktop start failed: " + started.out;
      stop();  // whatever it left running
    } else if (!ok()) {
      last = "no desktop folder in " + env_file;
    }
    rmdir(folder);
    if (!ok()) return std::unexpected(last);
    return {};
  }

  bool ok() const { return env_.contains("SKYDRIFT_DESKTOP_DIR"); }
  std::string get(const std::string& name) const {
    const auto found = env_.find(name);
    return found == env_.end() ? std::string() : found->second;
  }
  // DISPLAY, the two buses, the XDG folders... as this process's own.
  void export_variables() const {
    for (const auto& [name, value] : env_) setenv(name.c_str(), value.c_str(), 1);
  }

  // Stops it (the X server and the buses go away); false when it did not stop cleanly.
  bool stop() {
    if (!ok()) return true;
    const std::string dir = get("SKYDRIFT_DESKTOP_DIR");
    env_.clear();
    return run_command(kTimeout + script() + " stop '" + dir + "'").status == 0;
  }

 private:
  // Beyond the script's own deadline (90 s), so that its message of what did not come up is
  // what a failure shows.
  static constexpr const char* kTimeout = "timeout 150 ";

  static std::string script() {
    return "'" + std::string(SKYDRIFT_SOURCE_DIR) + "/scripts/desktop'";
  }

  // Lines of the form: export NAME='value'
  void read_exports(const std::string& env_file) {
    std::ifstream in(env_file);
    for (std::string line; std::getline(in, line);) {
      if (!line.starts_with("export ")) continue;
      const auto eq = line.find('=');
      if (eq == std::string::npos) continue;
      std::string value = line.substr(eq + 1);
      if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
        value = value.substr(1, value.size() - 2);
      }
      env_[line.substr(7, eq - 7)] = std::move(value);
    }
  }

  std::map<std::string, std::string> env_;
};

}  // namespace skydrift::testing
