// The desktop tests run on a virtual desktop of their own: started before the first test,
// its environment taken into this process, stopped after the last.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

bool listing(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]).starts_with("--gtest_list_tests")) return true;
  }
  return false;
}

// Lines of the form: export NAME='value'
bool take_environment(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  bool display = false;
  while (std::getline(in, line)) {
    if (!line.starts_with("export ")) continue;
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = line.substr(7, equals - 7);
    std::string value = line.substr(equals + 1);
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
      value = value.substr(1, value.size() - 2);
    }
    setenv(name.c_str(), value.c_str(), 1);
    if (name == "DISPLAY") display = true;
  }
  return display;
}

int run(const std::string& command) {
  return std::system(command.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (listing(argc, argv)) return RUN_ALL_TESTS();

  const std::string script = std::string(SKYDRIFT_SOURCE_DIR) + "/scripts/desktop";
  char env_template[] = "/tmp/skydrift-shell-env.XXXXXX";
  const int fd = mkstemp(env_template);
  if (fd < 0) return 2;
  close(fd);
  const std::string env_file = env_template;
  // Two tries: a parallel test may take the display number this start picked.
  bool started = false;
  for (int attempt = 0; attempt < 2 && !started; ++attempt) {
    started =
        run(script + " start --env " + env_file + " >/dev/null") == 0 && take_environment(env_file);
  }
  std::remove(env_file.c_str());
  if (!started) {
    std::fprintf(stderr, "the virtual desktop did not start\n");
    return 2;
  }
  const int result = RUN_ALL_TESTS();
  if (const char* dir = std::getenv("SKYDRIFT_DESKTOP_DIR")) {
    run(script + " stop '" + dir + "'");
  }
  return result;
}
