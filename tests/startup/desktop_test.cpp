// The app itself on a virtual desktop of its own: started with an empty configuration folder
// it writes its settings file, opens its panel once, stays up, and a SIGTERM ends it with 0.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../main/temp_folder.hpp"
#include "../support/eventually.hpp"
#include "../support/silent_bus.hpp"
#include "main/settings.hpp"

extern char** environ;

namespace skydrift {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// Runs a command through the shell and returns its exit status and standard output.
std::pair<int, std::string> run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, out};
  char chunk[512];
  while (std::size_t got = fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, got);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

const std::string kApp = SKYDRIFT_APP;

class Running {
 public:
  explicit Running(const std::filesystem::path& config_home) {
    setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
    char* argv[] = {const_cast<char*>(kApp.c_str()), nullptr};
    if (posix_spawn(&pid_, kApp.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
  }
  ~Running() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }
  bool alive() {
    reap(false);
    return pid_ > 0 && !status_;
  }
  // The exit code, or nothing when it did not end within `limit` (or ended by a signal: -sig).
  std::optional<int> wait(std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!reap(false) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(50ms);
    }
    return status_;
  }

 private:
  bool reap(bool block) {
    if (status_ || pid_ <= 0) return status_.has_value();
    int status = 0;
    if (waitpid(pid_, &status, block ? 0 : WNOHANG) == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
    return status_.has_value();
  }
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Waits until the file holds `expected` (the last write of start-up).
bool wait_for_file(const std::filesystem::path& path, const std::string& expected,
                   std::chrono::seconds limit) {
  return eventually([&] { return std::filesystem::exists(path) && read_file(path) == expected; },
                    limit);
}

// The mapped children of the root window (window manager frames, override-redirect windows).
std::set<std::string> viewable_windows() {
  auto [status, out] =
      run("for w in $(xwininfo -root -children | awk '$1 ~ /^0x/ {print $1}'); do "
          "xwininfo -id $w 2>/dev/null | grep -q IsViewable && echo $w; done");
  std::set<std::string> windows;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) windows.insert(line);
  }
  return windows;
}

// The windows of `now` that `before` did not have, each "WxH" as xwininfo reads it.
std::vector<std::string> new_window_sizes(const std::set<std::string>& before,
                                          const std::set<std::string>& now) {
  std::vector<std::string> sizes;
  for (const auto& id : now) {
    if (before.contains(id)) continue;
    auto [status, out] = run("xwininfo -id " + id +
                             " | awk '/Width:/ {w=$2} /Height:/ {h=$2} "
                             "END {print w \"x\" h}'");
    sizes.push_back(out.substr(0, out.find('\n')));
  }
  return sizes;
}

TEST(AppOnTheDesktop, FirstStartWritesTheFileOpensThePanelOnceAndQuitsOnSigterm) {
  TempFolder config;
  const auto path = config.path() / "com.brightmoor.skydrift" / "settings.json";
  Settings expected;
  expected.login_item_set_on_first_launch = true;
  expected.first_run_panel_shown = true;

  const std::set<std::string> before = viewable_windows();
  ASSERT_FALSE(before.empty());  // the taskbar at least
  Running app(config.path());
  ASSERT_GT(app.pid(), 0);
  ASSERT_TRUE(wait_for_file(path, render_settings(expected), 60s)) << read_file(path);
  // The very first run opens the panel, and nothing else. Waited for as a whole: a window may
  // come and go in between (one xwininfo lists it, the next finds it gone).
  std::vector<std::string> sizes;
  EXPECT_TRUE(eventually(
      [&] {
        sizes = new_window_sizes(before, viewable_windows());
        return sizes == std::vector<std::string>{"344x506"};
      },
      60s))
      << fmt::format("{}", fmt::join(sizes, ", "));
  EXPECT_TRUE(app.alive());
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));

  ASSERT_EQ(kill(app.pid(), SIGTERM), 0);
  EXPECT_EQ(app.wait(30s), std::optional<int>(0));
}

// Whether the process shows a small window (its tray icon) on the screen.
bool shows_tray_icon(pid_t pid) {
  auto [status, ids] =
      run("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null");
  std::istringstream list(ids);
  for (std::string id; list >> id;) {
    auto [shell_status, shell] = run("xdotool getwindowgeometry --shell " + id + " 2>/dev/null");
    long width = 0, height = 0;
    std::istringstream lines(shell);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("WIDTH=", 0) == 0) width = std::stol(line.substr(6));
      if (line.rfind("HEIGHT=", 0) == 0) height = std::stol(line.substr(7));
    }
    if (width > 1 && width <= 64 && height > 1 && height <= 64) return true;
  }
  return false;
}

// A system bus that accepts the connection and never answers: start-up goes on without it,
// the tray icon comes, and the main loop is free to end the app on SIGTERM.
TEST(AppOnTheDesktop, ASilentSystemBusNeitherHoldsBackTheTrayIconNorSigterm) {
  testing::SilentBus silent;
  ASSERT_TRUE(silent.ok());
  TempFolder config;
  const std::string real_bus = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  setenv("DBUS_SYSTEM_BUS_ADDRESS", silent.address().c_str(), 1);
  Running app(config.path());
  setenv("DBUS_SYSTEM_BUS_ADDRESS", real_bus.c_str(), 1);
  ASSERT_GT(app.pid(), 0);
  EXPECT_TRUE(eventually([&] { return shows_tray_icon(app.pid()); }, 60s));
  EXPECT_GE(silent.connections(), 1u) << "the app did try the bus";
  ASSERT_EQ(kill(app.pid(), SIGTERM), 0);
  EXPECT_EQ(app.wait(10s), std::optional<int>(0));
}

TEST(AppOnTheDesktop, LaterStartsRewriteTheFileChangingOnlyTheLaunchFlags) {
  TempFolder config;
  const auto path = config.path() / "com.brightmoor.skydrift" / "settings.json";
  Settings first;
  first.login_item_set_on_first_launch = true;
  first.first_run_panel_shown = true;
  {
    Running app(config.path());
    ASSERT_TRUE(wait_for_file(path, render_settings(first), 60s));
    ASSERT_EQ(kill(app.pid(), SIGINT), 0);
    ASSERT_EQ(app.wait(30s), std::optional<int>(0));
  }
  // A second start over the first one's file: the same document, written again.
  const auto written = std::filesystem::last_write_time(path);
  std::this_thread::sleep_for(1100ms);
  {
    Running app(config.path());
    eventually([&] { return std::filesystem::last_write_time(path) != written; }, 60s);
    EXPECT_NE(std::filesystem::last_write_time(path), written);
    EXPECT_TRUE(wait_for_file(path, render_settings(first), 10s)) << read_file(path);
    ASSERT_EQ(kill(app.pid(), SIGHUP), 0);
    EXPECT_EQ(app.wait(30s), std::optional<int>(0));
  }
  // A hand-edited file: kept values stay, the flags are set, the range is fixed, the rest goes.
  write_file(path, R"({"Mode": "random", "Muted": true, "RandomFromMinutes": 200,
                       "RandomToMinutes": 100, "Mine": [1], "OpenAtLogin": false})");
  Settings edited = first;
  edited.mode = "random";
  edited.muted = true;
  edited.random_from_minutes = edited.random_to_minutes = 200;
  edited.open_at_login = false;
  {
    Running app(config.path());
    EXPECT_TRUE(wait_for_file(path, render_settings(edited), 60s)) << read_file(path);
    ASSERT_EQ(kill(app.pid(), SIGTERM), 0);
    EXPECT_EQ(app.wait(30s), std::optional<int>(0));
  }
}

}  // namespace
}  // namespace skydrift
