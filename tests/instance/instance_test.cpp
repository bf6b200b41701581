// One copy per session, in this process: a running copy on GLib's default context and second
// copies on threads of their own, or raw connections that send what a second copy never would.
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "../main/temp_folder.hpp"
#include "main/handover.hpp"
#include "platform/linux/instance/linux_single_instance.hpp"

namespace skydrift {
namespace {

using namespace std::chrono_literals;
using linux_instance::InstanceLimits;
using linux_instance::kLockName;
using linux_instance::kSocketName;
using linux_instance::LinuxSingleInstance;
using testing::TempFolder;

// What the running copy heard and logged.
struct Heard {
  std::mutex mutex;
  std::vector<std::vector<std::string>> args;
  std::vector<std::string> folders;
  std::vector<std::string> lines;

  auto log() {
    return [this](std::string line) {
      std::lock_guard lock(mutex);
      lines.push_back(std::move(line));
    };
  }
  auto second_launch() {
    return [this](std::vector<std::string> a, std::string cwd) {
      std::lock_guard lock(mutex);
      args.push_back(std::move(a));
      folders.push_back(std::move(cwd));
    };
  }
  std::size_t launches() {
    std::lock_guard lock(mutex);
    return args.size();
  }
  std::size_t line_count() {
    std::lock_guard lock(mutex);
    return lines.size();
  }
};

// Runs the default main context, as the app's main loop does, until `done` or the deadline.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(2ms);
  }
  return true;
}

// A second copy on a thread of its own; its answer once it has ended.
class SecondCopy {
 public:
  SecondCopy(const std::filesystem::path& folder, std::vector<std::string> args,
             InstanceLimits limits = {})
      : thread_([this, folder, args = std::move(args), limits] {
          LinuxSingleInstance second(
              folder, [this](std::string) { ++logged_; }, limits);
          running_ = second.become_running_copy(args, [](auto, auto) {});
          done_ = true;
        }) {}
  ~SecondCopy() { thread_.join(); }
  bool done() const { return done_; }
  bool ran() const { return running_; }
  int logged() const { return logged_; }

 private:
  std::atomic<bool> done_{false}, running_{false};
  std::atomic<int> logged_{0};
  std::thread thread_;
};

// Sends `bytes` as one connection, then waits for the other side to close.
void send_raw(const std::filesystem::path& folder, const std::string& bytes) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (folder / kSocketName).string();
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    std::string_view rest = bytes;
    while (!rest.empty()) {
      const ssize_t put = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
      if (put <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(put));
    }
    ::shutdown(fd, SHUT_WR);
    char byte;
    while (::recv(fd, &byte, 1, 0) > 0) {
    }
  }
  ::close(fd);
}

TEST(SingleInstance, ASecondCopyHandsItsFolderAndArgumentsOverAndEnds) {
  TempFolder folder;
  Heard heard;
  LinuxSingleInstance running(folder.path(), heard.log());
  ASSERT_TRUE(running.become_running_copy({"/first"}, heard.second_launch()));
  for (int n = 0; n < 3; ++n) {
    SecondCopy second(folder.path(), {"/usr/bin/sky drift", "--autostart", "ä"});
    ASSERT_TRUE(pump_until([&] { return second.done(); }));
    EXPECT_FALSE(second.ran());
    EXPECT_EQ(second.logged(), 0);  // a copy that hands over logs nothing
  }
  ASSERT_EQ(heard.launches(), 3u);
  EXPECT_EQ(heard.args[2], (std::vector<std::string>{"/usr/bin/sky drift", "--autostart", "ä"}));
  EXPECT_EQ(heard.folders[2], std::filesystem::current_path().string());
  EXPECT_TRUE(heard.lines.empty());
}

TEST(SingleInstance, BadMessagesAreDroppedWithOneLineAndTheNextOneIsHeard) {
  TempFolder folder;
  Heard heard;
  LinuxSingleInstance running(folder.path(), heard.log());
  ASSERT_TRUE(running.become_running_copy({"/first"}, heard.second_launch()));
  struct Case {
    std::string bytes;
    std::string line;
  };
  const Case cases[] = {
      {"", dropped_handover_line("an empty message")},
      {std::string("/a\0\xFF", 4), dropped_handover_line("not UTF-8")},
      {std::string(kMaxHandoverBytes + 4096, 'x'),
       dropped_handover_line("more than 1048576 bytes")},
  };
  for (const Case& c : cases) {
    std::atomic<bool> sent{false};
    std::thread sender([&] {
      send_raw(folder.path(), c.bytes);
      sent = true;
    });
    const std::size_t before = heard.line_count();
    EXPECT_TRUE(pump_until([&] { return sent && heard.line_count() > before; }));
    sender.join();
    ASSERT_EQ(heard.line_count(), before + 1);
    EXPECT_EQ(heard.lines.back(), c.line);
  }
  EXPECT_EQ(heard.launches(), 0u);
  SecondCopy second(folder.path(), {"/again"});
  ASSERT_TRUE(pump_until([&] { return second.done(); }));
  EXPECT_EQ(heard.launches(), 1u);
}

TEST(SingleInstance, TheLockDecidesAndAStaleSocketIsReplaced) {
  TempFolder folder;
  // What a killed copy leaves: the lock file and a socket nobody listens on.
  {
    const int dead = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (folder.path() / kSocketName).string();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(dead, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(dead);
    testing::write_file(folder.path() / kLockName, "");
  }
  Heard heard;
  auto running = std::make_unique<LinuxSingleInstance>(folder.path(), heard.log());
  ASSERT_TRUE(running->become_running_copy({"/first"}, heard.second_launch()));
  {
    SecondCopy second(folder.path(), {"/second"});
    ASSERT_TRUE(pump_until([&] { return second.done(); }));
    EXPECT_FALSE(second.ran());
  }
  EXPECT_EQ(heard.launches(), 1u);
  // The running copy gone (its lock with it), the next one runs over its socket.
  running.reset();
  LinuxSingleInstance next(folder.path(), heard.log());
  EXPECT_TRUE(next.become_running_copy({"/next"}, heard.second_launch()));
}

TEST(SingleInstance, ASecondCopyGivesUpOnAHungOrSilentRunningCopy) {
  TempFolder folder;
  const InstanceLimits quick{.tries = 40, .between = 25ms, .send_limit = 300ms};
  {
    // The lock held, but no socket at all: 40 looks, then the end.
    const int lock = ::open((folder.path() / kLockName).c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    const auto start = std::chrono::steady_clock::now();
    SecondCopy second(folder.path(), {"/second"}, quick);
    ASSERT_TRUE(pump_until([&] { return second.done(); }));
    EXPECT_FALSE(second.ran());
    EXPECT_GE(std::chrono::steady_clock::now() - start, 39 * 25ms);
    ::close(lock);
  }
  // A running copy whose loop never runs: the send waits its limit out.
  Heard heard;
  LinuxSingleInstance running(folder.path(), heard.log());
  ASSERT_TRUE(running.become_running_copy({"/first"}, heard.second_launch()));
  const auto start = std::chrono::steady_clock::now();
  { SecondCopy second(folder.path(), {"/second"}, quick); }
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  EXPECT_EQ(heard.launches(), 0u);
}

TEST(SingleInstance, AConnectionOfAnotherUserIsRefusedUnread) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  TempFolder folder;
  Heard heard;
  LinuxSingleInstance running(folder.path(), heard.log());
  ASSERT_TRUE(running.become_running_copy({"/first"}, heard.second_launch()));
  // Opened up for the test only: the real folder is private to its user.
  std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
  std::filesystem::permissions(folder.path() / kSocketName, std::filesystem::perms::all);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    send_raw(folder.path(), encode_handover("/tmp", {"/intruder"}));
    ::_exit(0);
  }
  int status = -1;
  EXPECT_TRUE(pump_until([&] { return ::waitpid(child, &status, WNOHANG) == child; }));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(pump_until([&] { return heard.line_count() == 1; }));
  EXPECT_EQ(heard.lines, (std::vector<std::string>{refused_peer_line(65534)}));
  EXPECT_EQ(heard.launches(), 0u);
}

}  // namespace
}  // namespace skydrift
