// Private virtual desktops (scripts/desktop) for desktop tests. VirtualDesktop is one, stopped
// when it goes; DesktopEnvironment starts one for the whole test executable and exports its
// variables before any test runs, so GTK, X and the buses the tests open use it.
// The test target defines SKYDRIFT_SOURCE_DIR (the repository root).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace skydrift::testing {

class VirtualDesktop {
 public:
  // `options` go to `scripts/desktop start` as they are, e.g. "--no-tray --size 1024x768".
  // ok() tells whether it came up, error() why not.
  explicit VirtualDesktop(const std::string& options = {}) {
    char folder[] = "/tmp/skydrift-test-env.XXXXXX";
    if (mkdtemp(folder) == nullptr) {
      error_ = "no folder for the environment file";
      return;
    }
    const std::string env_file = std::string(folder) + "/env";
    const int status = std::system(
        (kTimeout + script() + " start " + options + " --env '" + env_file + "' >/dev/null")
            .c_str());
    read_exports(env_file);
    std::remove(env_file.c_str());
    rmdir(folder);
    if (status != 0) {
      error_ = "scripts/desktop start failed";
      stop();  // whatever it left running
    } else if (!ok()) {
      error_ = "no desktop folder in " + env_file;
    }
  }
  ~VirtualDesktop() { stop(); }
  VirtualDesktop(const VirtualDesktop&) = delete;
  VirtualDesktop& operator=(const VirtualDesktop&) = delete;

  bool ok() const { return env_.contains("SKYDRIFT_DESKTOP_DIR"); }
  const std::string& error() const { return error_; }
  std::string get(const std::string& name) const {
    const auto found = env_.find(name);
    return found == env_.end() ? std::string() : found->second;
  }
  // DISPLAY, the two buses, the XDG folders... as this process's own.
  void export_variables() const {
    for (const auto& [name, value] : env_) setenv(name.c_str(), value.c_str(), 1);
  }

  // Stops it (the X server and the buses go away); a desktop that does not stop cleanly fails
  // the running test.
  void stop() {
    if (!ok()) return;
    const std::string dir = get("SKYDRIFT_DESKTOP_DIR");
    env_.clear();
    EXPECT_EQ(std::system((kTimeout + script() + " stop '" + dir + "'").c_str()), 0)
        << "scripts/desktop stop " << dir;
  }

 private:
  static constexpr const char* kTimeout = "timeout 60 ";  // generous: a loaded CI machine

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
  std::string error_;
};

// One desktop for the test executable. A desktop that does not start ends the executable with
// a failure: after a failed environment GoogleTest would only skip the tests.
class DesktopEnvironment : public ::testing::Environment {
 public:
  explicit DesktopEnvironment(std::string options = {}) : options_(std::move(options)) {}

  void SetUp() override {
    desktop_ = std::make_unique<VirtualDesktop>(options_);
    if (!desktop_->ok()) {
      std::fprintf(stderr, "desktop environment: %s\n", desktop_->error().c_str());
      std::exit(1);
    }
    desktop_->export_variables();
  }
  void TearDown() override { desktop_.reset(); }

 private:
  std::string options_;
  std::unique_ptr<VirtualDesktop> desktop_;
};

}  // namespace skydrift::testing
