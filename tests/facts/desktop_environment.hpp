// A GoogleTest environment that starts a private virtual desktop (scripts/desktop) for the test
// process, exports its variables before anything reads them, and stops it at the end.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace skydrift::testing {

class DesktopEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const std::string env_file = std::string(::testing::TempDir()) + "skydrift-facts-desktop-" +
                                 std::to_string(getpid()) + ".env";
    const std::string command = "timeout 60 '" + std::string(SKYDRIFT_SOURCE_DIR) +
                                "/scripts/desktop' start --env '" + env_file + "' >/dev/null";
    if (std::system(command.c_str()) != 0) fail("the virtual desktop did not start");
    std::ifstream file(env_file);
    std::string line;
    while (std::getline(file, line)) {
      // export NAME='value'
      if (!line.starts_with("export ")) continue;
      const auto eq = line.find('=');
      if (eq == std::string::npos) continue;
      std::string name = line.substr(7, eq - 7);
      std::string value = line.substr(eq + 1);
      if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
        value = value.substr(1, value.size() - 2);
      }
      setenv(name.c_str(), value.c_str(), 1);
      if (name == "SKYDRIFT_DESKTOP_DIR") dir_ = value;
    }
    std::remove(env_file.c_str());
    if (dir_.empty()) fail("no desktop folder in " + env_file);
  }

  void TearDown() override {
    if (dir_.empty()) return;
    const std::string command =
        std::string(SKYDRIFT_SOURCE_DIR) + "/scripts/desktop stop '" + dir_ + "'";
    [[maybe_unused]] const int status = std::system(command.c_str());
  }

 private:
  // A desktop that does not start fails the test (GoogleTest would only skip it).
  [[noreturn]] static void fail(const std::string& why) {
    std::fprintf(stderr, "desktop environment: %s\n", why.c_str());
    std::exit(1);
  }

  std::string dir_;
};

}  // namespace skydrift::testing
