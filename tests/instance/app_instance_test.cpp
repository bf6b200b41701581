// The real executable on a virtual desktop of its own: a second start hands over and ends
// with code 0 and no complaint, twenty at once leave one running, a killed copy does not stop
// the next, a stopped one is given up on, a runtime folder squatted by another user is passed
// over; and the first start writes the login item.
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../main/temp_folder.hpp"
#include "../support/eventually.hpp"
#include "main/autostart_entry.hpp"
#include "platform/linux/instance/linux_single_instance.hpp"
#include "platform/linux/login/linux_login_item.hpp"
#include "squatter.hpp"

extern char** environ;

namespace skydrift {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::read_file;
using testing::TempFolder;

namespace fs = std::filesystem;

const std::string kApp = SKYDRIFT_APP;

// A session of its own for each test: the runtime folder, the user's and the system's config.
struct Session {
  TempFolder root;
  fs::path runtime = root.path() / "runtime";
  fs::path config = root.path() / "config";
  fs::path system = root.path() / "xdg";
  fs::path cache = root.path() / "cache";
  fs::path socket = runtime / linux_instance::kSocketName;

  Session() {
    for (const auto& folder : {runtime, config, system}) fs::create_directories(folder);
    fs::permissions(runtime, fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_CONFIG_DIRS", system.c_str(), 1);
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  }
};

// One start of the app, its standard error in a file.
class Copy {
 public:
  explicit Copy(const Session& session, std::vector<std::string> args = {}) {
    static int count = 0;
    err_ = session.root.path() / ("stderr-" + std::to_string(++count));
    args.insert(args.begin(), kApp);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, kApp.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Copy() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGCONT);
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }
  bool alive() { return pid_ > 0 && !reap(); }
  // The exit code (or -signal) once it has ended within `limit`.
  std::optional<int> wait(std::chrono::milliseconds limit = 60s) {
    eventually([&] { return reap(); }, limit);
    return status_;
  }
  // Its diagnostics, with the toolkit's own noise left out.
  std::string complaints() const {
    std::string kept;
    const std::string all = read_file(err_);
    std::size_t start = 0;
    while (start < all.size()) {
      auto end = all.find('\n', start);
      if (end == std::string::npos) end = all.size();
      const std::string line = all.substr(start, end - start);
      if (line.find("single_instance") != std::string::npos) kept += line + "\n";
      start = end + 1;
    }
    return kept;
  }

 private:
  bool reap() {
    if (status_) return true;
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
    return status_.has_value();
  }
  pid_t pid_ = -1;
  fs::path err_;
  std::optional<int> status_;
};

// Some process listens on the session's socket: the kernel's table of Unix sockets has a
// listening one bound to its path (a socket file left by a killed copy has none).
bool listening_now(const fs::path& socket) {
  std::istringstream table(read_file("/proc/net/unix"));
  for (std::string line; std::getline(table, line);) {
    // Num RefCount Protocol Flags Type St Inode Path; Flags 00010000 = listening.
    std::istringstream fields(line);
    std::string num, refs, protocol, flags, type, state, inode, path;
    fields >> num >> refs >> protocol >> flags >> type >> state >> inode >> path;
    if (path == socket.string() && flags == "00010000") return true;
  }
  return false;
}

bool listening_now(const Session& session) {
  return listening_now(session.socket);
}

bool listening(const Session& session, std::optional<fs::path> socket = std::nullopt) {
  return eventually([&] { return listening_now(socket.value_or(session.socket)); }, 60s);
}

TEST(AppInstance, ASecondStartHandsOverItsArgumentsAndFolderAndEndsWithZero) {
  Session session;
  // This process is the running copy, so what arrives can be seen.
  std::vector<std::string> args;
  std::string cwd;
  linux_instance::LinuxSingleInstance running(
      {.runtime = session.runtime, .own = session.cache / "own"}, [](std::string) {});
  ASSERT_TRUE(running.become_running_copy({"/test"}, [&](auto a, auto c) {
    args = std::move(a);
    cwd = std::move(c);
  }));
  const auto start = std::chrono::steady_clock::now();
  Copy second(session, {"--autostart"});
  ASSERT_TRUE(eventually(
      [&] {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        return !second.alive();
      },
      60s));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(second.wait(), std::optional<int>(0));
  EXPECT_EQ(second.complaints(), "");
  EXPECT_EQ(args, (std::vector<std::string>{kApp, "--autostart"}));
  EXPECT_EQ(cwd, fs::current_path().string());
  RecordProperty(
      "second_start_ms",
      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  // Nothing of the second copy's own was written.
  EXPECT_FALSE(fs::exists(session.config / "com.brightmoor.skydrift"));
  EXPECT_FALSE(fs::exists(session.system / "autostart"));
}

// An argument in another encoding than UTF-8 (`skydrift $'\xff\xfe'`) still hands over, its
// bytes as U+FFFD.
TEST(AppInstance, AnArgumentThatIsNotUtf8StillHandsOver) {
  Session session;
  std::vector<std::string> args;
  linux_instance::LinuxSingleInstance running(
      {.runtime = session.runtime, .own = session.cache / "own"}, [](std::string) {});
  ASSERT_TRUE(running.become_running_copy({"/test"}, [&](auto a, auto) { args = std::move(a); }));
  Copy second(session, {"\xFF\xFE"});
  ASSERT_TRUE(eventually(
      [&] {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        return !second.alive();
      },
      60s));
  EXPECT_EQ(second.wait(), std::optional<int>(0));
  EXPECT_EQ(second.complaints(), "");
  EXPECT_EQ(args, (std::vector<std::string>{kApp, "\uFFFD\uFFFD"}));
}

TEST(AppInstance, TheFirstStartRunsAndWritesTheLoginItemTheSecondEndsWithZero) {
  Session session;
  Copy first(session);
  ASSERT_TRUE(listening(session));
  // All users' entry only for a program installed as root's; this build's is the user's.
  const fs::path entry = (linux_login::installed_program(kApp) ? session.system : session.config) /
                         "autostart" / kAutostartFileName;
  ASSERT_TRUE(eventually([&] { return fs::exists(entry); }, 60s));
  EXPECT_EQ(entry_state(read_file(entry)), EntryState::enabled);
  EXPECT_EQ(split_exec(parse_desktop_entry(read_file(entry))->at("Exec")),
            (std::vector<std::string>{kApp, "--autostart"}));
  for (int n = 0; n < 2; ++n) {
    Copy second(session, {"--autostart"});
    EXPECT_EQ(second.wait(), std::optional<int>(0));
    EXPECT_EQ(second.complaints(), "");
  }
  EXPECT_TRUE(first.alive());
}

TEST(AppInstance, TwentyStartsAtOnceLeaveExactlyOneRunning) {
  Session session;
  std::vector<std::unique_ptr<Copy>> copies;
  for (int n = 0; n < 20; ++n) copies.push_back(std::make_unique<Copy>(session));
  int ended = 0;
  ASSERT_TRUE(eventually(
      [&] {
        ended = 0;
        for (auto& copy : copies) ended += copy->alive() ? 0 : 1;
        return ended == 19;
      },
      120s))
      << ended << " ended";
  for (auto& copy : copies) {
    if (!copy->alive()) {
      EXPECT_EQ(copy->wait(), std::optional<int>(0));
      EXPECT_EQ(copy->complaints(), "");
    }
  }
  // Still one, and it takes the next hand-over.
  Copy late(session);
  EXPECT_EQ(late.wait(), std::optional<int>(0));
  EXPECT_EQ(late.complaints(), "");
  int alive = 0;
  for (auto& copy : copies) alive += copy->alive() ? 1 : 0;
  EXPECT_EQ(alive, 1);
}

TEST(AppInstance, AfterAKilledCopyTheNextStartRuns) {
  Session session;
  auto first = std::make_unique<Copy>(session);
  ASSERT_TRUE(listening(session));
  kill(first->pid(), SIGKILL);
  EXPECT_EQ(first->wait(), std::optional<int>(-SIGKILL));
  ASSERT_TRUE(fs::exists(session.socket));  // left behind, with nobody behind it
  ASSERT_TRUE(eventually([&] { return !listening_now(session); }, 60s));

  Copy next(session);
  ASSERT_TRUE(listening(session));
  EXPECT_TRUE(next.alive());
  Copy third(session);
  EXPECT_EQ(third.wait(), std::optional<int>(0));
  EXPECT_EQ(third.complaints(), "");
  EXPECT_TRUE(next.alive());
}

TEST(AppInstance, AStoppedRunningCopyIsGivenUpOnAndTheSecondEndsWithZero) {
  Session session;
  Copy first(session);
  ASSERT_TRUE(listening(session));
  ASSERT_EQ(kill(first.pid(), SIGSTOP), 0);
  Copy second(session);
  EXPECT_EQ(second.wait(60s), std::optional<int>(0));
  EXPECT_EQ(second.complaints(),
            "single_instance failed to forward arguments to the running instance within 10000ms "
            "(error 110)\n");
  kill(first.pid(), SIGCONT);
  EXPECT_TRUE(first.alive());
}

// XDG_RUNTIME_DIR names a folder open to all where another user holds the lock and listens on
// a socket open to everyone: the launch runs in the app's own folder and sends that user
// nothing; the next launch hands over to it.
TEST(AppInstance, ARuntimeFolderSquattedByAnotherUserIsPassedOverAndTheLaunchRuns) {
  SKYDRIFT_NEEDS_ROOT();
  Session session;
  fs::permissions(session.root.path(), fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(session.runtime, fs::perms::all | fs::perms::sticky_bit);
  testing::Squatter squatter(session.socket, session.runtime / linux_instance::kLockName, 0666);
  ASSERT_TRUE(squatter.ready());
  const fs::path own_socket =
      session.cache / linux_instance::kOwnFolderName / linux_instance::kSocketName;
  Copy first(session, {"--secret"});
  const bool runs = listening(session, own_socket);
  EXPECT_TRUE(runs);
  EXPECT_TRUE(first.alive());
  Copy second(session, {"--autostart"});
  EXPECT_EQ(second.wait(), std::optional<int>(0));
  EXPECT_EQ(second.complaints(), "");
  EXPECT_TRUE(first.alive());
  const testing::Squatter::Heard heard = squatter.stop();
  EXPECT_EQ(heard.connections, 0);
  EXPECT_EQ(heard.bytes, 0);
  RecordProperty("bytes_to_the_other_user", std::to_string(heard.bytes));
  RecordProperty("the_launch_runs", runs && first.alive() ? "yes" : "no");
  std::printf(
      "squatted runtime folder: the other user received %ld bytes in %d connections; "
      "the launch %s\n",
      heard.bytes, heard.connections, runs ? "runs" : "does not run");
}

}  // namespace
}  // namespace skydrift
