// A virtual desktop of the test executable's own (scripts/desktop): its variables become the
// process's, so the app and GTK started from the tests use it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

#include "../main/temp_folder.hpp"

namespace skydrift::testing {

// Runs a command through the shell and returns its exit status and standard output.
inline std::pair<int, std::string> run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, out};
  char chunk[512];
  while (std::size_t got = fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, got);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// One virtual desktop for the whole executable; its variables become this process's.
class Desktop : public ::testing::Environment {
 public:
  void SetUp() override {
    const std::string env_file = folder_.path() / "desktop.env";
    auto [status, out] =
        run(std::string(SKYDRIFT_SOURCE_DIR) + "/scripts/desktop start --env " + env_file);
    ASSERT_EQ(status, 0) << out;
    std::ifstream in(env_file);
    for (std::string line; std::getline(in, line);) {
      // export NAME='value'
      if (!line.starts_with("export ")) continue;
      const auto eq = line.find('=');
      std::string name = line.substr(7, eq - 7);
      std::string value = line.substr(eq + 1);
      if (value.size() >= 2 && value.front() == '\'') value = value.substr(1, value.size() - 2);
      setenv(name.c_str(), value.c_str(), 1);
      if (name == "SKYDRIFT_DESKTOP_DIR") dir_ = value;
    }
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    if (!dir_.empty()) run(std::string(SKYDRIFT_SOURCE_DIR) + "/scripts/desktop stop " + dir_);
  }

 private:
  TempFolder folder_;
  std::string dir_;
};

}  // namespace skydrift::testing
