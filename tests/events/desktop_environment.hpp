// Virtual desktops for the watcher's tests: Xvfb and the two private buses from
// scripts/desktop. DesktopEnvironment starts one for the test process and exports it into the
// environment; VirtualDesktop is one more, for a test that needs its own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace skydrift::test {

class VirtualDesktop {
 public:
  // Starts one; ok() tells whether it came up.
  VirtualDesktop() {
    char folder[] = "/tmp/skydrift-events-env.XXXXXX";
    if (mkdtemp(folder) == nullptr) return;
    const std::string env_file = std::string(folder) + "/env";
    const std::string command = std::string(SKYDRIFT_SOURCE_DIR) +
                                "/scripts/desktop start --no-tray --size 1024x768 --env " +
                                env_file + " >/dev/null";
    if (std::system(command.c_str()) == 0) {
      std::ifstream in(env_file);
      std::string line;
      while (std::getline(in, line)) {  // export NAME='value'
        if (line.rfind("export ", 0) != 0) continue;
        const auto equals = line.find('=');
        std::string value = line.substr(equals + 1);
        if (value.size() >= 2 && value.front() == '\'') value = value.substr(1, value.size() - 2);
        env_[line.substr(7, equals - 7)] = value;
      }
    }
    std::remove(env_file.c_str());
    rmdir(folder);
  }
  ~VirtualDesktop() { stop(); }
  VirtualDesktop(const VirtualDesktop&) = delete;
  VirtualDesktop& operator=(const VirtualDesktop&) = delete;

  bool ok() const { return env_.contains("SKYDRIFT_DESKTOP_DIR"); }
  std::string get(const std::string& name) const {
    auto found = env_.find(name);
    return found == env_.end() ? std::string() : found->second;
  }
  const std::map<std::string, std::string>& variables() const { return env_; }

  void stop() {
    if (!ok()) return;
    const std::string command =
        std::string(SKYDRIFT_SOURCE_DIR) + "/scripts/desktop stop " + get("SKYDRIFT_DESKTOP_DIR");
    EXPECT_EQ(std::system(command.c_str()), 0);
    env_.clear();
  }

 private:
  std::map<std::string, std::string> env_;
};

class DesktopEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    desktop_ = std::make_unique<VirtualDesktop>();
    ASSERT_TRUE(desktop_->ok()) << "scripts/desktop start failed";
    for (const auto& [name, value] : desktop_->variables()) setenv(name.c_str(), value.c_str(), 1);
  }
  void TearDown() override { desktop_.reset(); }

 private:
  std::unique_ptr<VirtualDesktop> desktop_;
};

}  // namespace skydrift::test
