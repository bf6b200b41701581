// The virtual desktop for one test process: Xvfb and the two private buses from
// scripts/desktop, exported into this process's environment, stopped at the end.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace skydrift::test {

class DesktopEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    char folder[] = "/tmp/skydrift-events-env.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    env_file_ = std::string(folder) + "/env";
    const std::string command = std::string(SKYDRIFT_SOURCE_DIR) +
                                "/scripts/desktop start --no-tray --size 1024x768 --env " +
                                env_file_ + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(env_file_);
    std::string line;
    while (std::getline(in, line)) {
      // export NAME='value'
      if (line.rfind("export ", 0) != 0) continue;
      const auto equals = line.find('=');
      std::string name = line.substr(7, equals - 7);
      std::string value = line.substr(equals + 1);
      if (value.size() >= 2 && value.front() == '\'') value = value.substr(1, value.size() - 2);
      setenv(name.c_str(), value.c_str(), 1);
      if (name == "SKYDRIFT_DESKTOP_DIR") desktop_dir_ = value;
    }
    ASSERT_FALSE(desktop_dir_.empty());
    std::remove(env_file_.c_str());
    rmdir(folder);
  }

  void TearDown() override {
    if (desktop_dir_.empty()) return;
    const std::string command =
        std::string(SKYDRIFT_SOURCE_DIR) + "/scripts/desktop stop " + desktop_dir_;
    EXPECT_EQ(std::system(command.c_str()), 0);
  }

 private:
  std::string env_file_;
  std::string desktop_dir_;
};

}  // namespace skydrift::test
