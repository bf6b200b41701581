// The installed program on a virtual desktop of its own: it starts from where it was installed,
// shows its icon in the tray, knows its own installed path (what its login item names), and
// a SIGTERM ends it with code 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../support/eventually.hpp"
#include "install_support.hpp"
#include "main/settings.hpp"

extern char** environ;

namespace skydrift::testing {
namespace {

using namespace std::chrono_literals;

struct Box {
  long x = 0, y = 0, width = 0, height = 0;
};

// The visible windows of a process (xdotool's view).
std::vector<Box> visible_windows(pid_t pid) {
  std::vector<Box> boxes;
  std::istringstream ids(
      run_command("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null")
          .out);
  for (std::string id; ids >> id;) {
    std::istringstream shell(
        run_command("xdotool getwindowgeometry --shell " + id + " 2>/dev/null").out);
    Box box;
    for (std::string line; std::getline(shell, line);) {
      const auto eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = line.substr(0, eq);
      const long value = std::stol(line.substr(eq + 1));
      if (key == "X") box.x = value;
      if (key == "Y") box.y = value;
      if (key == "WIDTH") box.width = value;
      if (key == "HEIGHT") box.height = value;
    }
    boxes.push_back(box);
  }
  return boxes;
}

TEST(InstalledApp, StartsFromItsInstalledPathAndShowsItsTrayIcon) {
  Installed installed;
  ASSERT_EQ(installed.result().status, 0) << installed.result().out;
  // A later launch: no first-run panel, so the tray icon is the one window.
  TempFolder config;
  Settings settings;
  settings.login_item_set_on_first_launch = true;
  settings.first_run_panel_shown = true;
  write_file(config.path() / "com.brightmoor.skydrift" / "settings.json",
             render_settings(settings));
  setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);

  const std::string app = installed.app().string();
  char* argv[] = {const_cast<char*>(app.c_str()), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, app.c_str(), nullptr, nullptr, argv, environ), 0);
  struct Reaper {
    pid_t pid;
    bool done = false;
    ~Reaper() {
      if (!done) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
  } reaper{pid};

  // The icon: a small window of the app in the taskbar at the bottom of the 1080-row screen.
  const bool icon = eventually(
      [&] {
        for (const auto& box : visible_windows(pid)) {
          if (box.width > 1 && box.width <= 64 && box.height > 1 && box.y > 1000) return true;
        }
        return false;
      },
      60s);
  EXPECT_TRUE(icon) << "no tray icon of the installed program";

  // The path the running program reads for itself is the installed one.
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
  EXPECT_EQ(exe, std::filesystem::canonical(installed.app())) << error.message();

  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = -1;
  const bool ended = eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 30s);
  reaper.done = ended;
  ASSERT_TRUE(ended);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace skydrift::testing
