// One copy per session, in this process: a running copy on GLib's default context and second
// copies on threads of their own, or raw connections that send what a second copy never would;
// folders squatted by another user, odd files where the lock and the socket go, and a running
// copy out of file descriptors.
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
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
#include "squatter.hpp"

namespace skydrift {
namespace {

using namespace std::chrono_literals;
using linux_instance::InstanceFolders;
using linux_instance::InstanceLimits;
using linux_instance::kLockName;
using linux_instance::kSocketName;
using linux_instance::LinuxSingleInstance;
using testing::Squatter;
using testing::TempFolder;

namespace fs = std::filesystem;

// A private runtime folder (a fresh temporary one is 0700 and this user's), and the app's own
// folder beside the place where it will be made.
InstanceFolders folders_in(const fs::path& runtime) {
  return {.runtime = runtime, .own = runtime / "own"};
}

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
  SecondCopy(InstanceFolders folders, std::vector<std::string> args, InstanceLimits limits = {})
      : thread_([this, folders = std::move(folders), args = std::move(args), limits] {
          LinuxSingleInstance second(
              folders, [this](std::string) { ++logged_; }, limits);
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
  LinuxSingleInstance running(folders_in(folder.path()), heard.log());
  ASSERT_TRUE(running.become_running_copy({"/first"}, heard.second_launch()));
  for (int n = 0; n < 3; ++n) {
    SecondCopy second(folders_in(folder.path()), {"/usr/bin/sky drift", "--autostart", "ä"});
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
  LinuxSingleInstance running(folders_in(folder.path()), heard.log());
  ASSERT_TRUE(running.become_running_copy({"/first"}, heard.second_launch()));
  struct Case {
    std::string bytes;
    std::string line;
  };
  const Case cases[] = {
      {"", dropped_handover_line("an empty message")},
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
  SecondCopy second(folders_in(folder.path()), {"/again"});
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
  auto running = std::make_unique<LinuxSingleInstance>(folders_in(folder.path()), heard.log());
  ASSERT_TRUE(running->become_running_copy({"/first"}, heard.second_launch()));
  {
    SecondCopy second(folders_in(folder.path()), {"/second"});
    ASSERT_TRUE(pump_until([&] { return second.done(); }));
    EXPECT_FALSE(second.ran());
  }
  EXPECT_EQ(heard.launches(), 1u);
  // The running copy gone (its lock with it), the next one runs over its socket.
  running.reset();
  LinuxSingleInstance next(folders_in(folder.path()), heard.log());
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
    SecondCopy second(folders_in(folder.path()), {"/second"}, quick);
    ASSERT_TRUE(pump_until([&] { return second.done(); }));
    EXPECT_FALSE(second.ran());
    EXPECT_GE(std::chrono::steady_clock::now() - start, 39 * 25ms);
    ::close(lock);
  }
  // A running copy whose loop never runs: the send waits its limit out.
  Heard heard;
  LinuxSingleInstance running(folders_in(folder.path()), heard.log());
  ASSERT_TRUE(running.become_running_copy({"/first"}, heard.second_launch()));
  const auto start = std::chrono::steady_clock::now();
  { SecondCopy second(folders_in(folder.path()), {"/second"}, quick); }
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  EXPECT_EQ(heard.launches(), 0u);
}

TEST(SingleInstance, AConnectionOfAnotherUserIsRefusedUnread) {
  SKYDRIFT_NEEDS_ROOT();
  TempFolder folder;
  Heard heard;
  LinuxSingleInstance running(folders_in(folder.path()), heard.log());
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

// A hand-over whose arguments are not all UTF-8 still opens the panel: the bytes that are not
// come as U+FFFD, from a second copy and from a message sent as it is.
TEST(SingleInstance, ArgumentsThatAreNotUtf8ArriveWithReplacementCharacters) {
  TempFolder folder;
  Heard heard;
  LinuxSingleInstance running(folders_in(folder.path()), heard.log());
  ASSERT_TRUE(running.become_running_copy({"/first"}, heard.second_launch()));
  {
    SecondCopy second(folders_in(folder.path()), {"/bin/sky", "\xFF\xFE", "ok\xC3"});
    ASSERT_TRUE(pump_until([&] { return second.done(); }));
  }
  std::thread sender(
      [&] { send_raw(folder.path(), std::string("/\xE0\x80x\0/raw\xED\xA0\x80", 12)); });
  EXPECT_TRUE(pump_until([&] { return heard.launches() == 2; }));
  sender.join();
  ASSERT_EQ(heard.launches(), 2u);
  EXPECT_EQ(heard.args[0], (std::vector<std::string>{"/bin/sky", "\uFFFD\uFFFD", "ok\uFFFD"}));
  EXPECT_EQ(heard.folders[1], "/\uFFFD\uFFFDx");
  EXPECT_EQ(heard.args[1], (std::vector<std::string>{"/raw\uFFFD\uFFFD\uFFFD"}));
  EXPECT_TRUE(heard.lines.empty());
}

// One connection that sends part of a message and then nothing more, without closing.
class HeldClient {
 public:
  explicit HeldClient(const fs::path& folder)
      : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (folder / kSocketName).string();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~HeldClient() { ::close(fd_); }
  bool connected() const { return connected_; }
  int fd() const { return fd_; }

 private:
  int fd_;
  bool connected_ = false;
};

TEST(SingleInstance, ASilentConnectionIsDroppedAtTheTimeLimit) {
  TempFolder folder;
  Heard heard;
  LinuxSingleInstance running(folders_in(folder.path()), heard.log(), {.send_limit = 200ms});
  ASSERT_TRUE(running.become_running_copy({"/first"}, heard.second_launch()));
  HeldClient client(folder.path());
  ASSERT_TRUE(client.connected());
  ASSERT_EQ(::send(client.fd(), "/half", 5, MSG_NOSIGNAL), 5);
  EXPECT_TRUE(pump_until([&] { return heard.line_count() == 1; }));
  EXPECT_EQ(heard.lines,
            (std::vector<std::string>{dropped_handover_line("not complete within 200 ms")}));
  EXPECT_EQ(heard.launches(), 0u);
}

// A client that sends more than a hand-over may hold and never ends: cut off once past the
// cap, long before the time limit.
TEST(SingleInstance, AnEndlessMessageIsCutOffAtItsCap) {
  TempFolder folder;
  Heard heard;
  auto running = std::make_unique<LinuxSingleInstance>(folders_in(folder.path()), heard.log(),
                                                       InstanceLimits{.send_limit = 120s});
  ASSERT_TRUE(running->become_running_copy({"/first"}, heard.second_launch()));
  HeldClient client(folder.path());
  ASSERT_TRUE(client.connected());
  std::thread sender([&] {
    const std::string chunk(65536, 'x');
    while (::send(client.fd(), chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0) {
    }
  });
  EXPECT_TRUE(pump_until([&] { return heard.line_count() == 1; }));
  running.reset();  // closes the connection, which ends the sender either way
  sender.join();
  EXPECT_EQ(heard.lines,
            (std::vector<std::string>{dropped_handover_line("more than 1048576 bytes")}));
}

// Holds the session's lock as a running copy would, with a listener that takes no connection
// and a queue already full: a running copy stopped while launches keep coming.
TEST(SingleInstance, ASecondCopyDoesNotWaitForeverOnAFullQueue) {
  TempFolder folder;
  const int lock = ::open((folder.path() / kLockName).c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (folder.path() / kSocketName).string();
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  std::vector<int> queued;
  for (int n = 0; n < 64; ++n) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    queued.push_back(fd);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) break;
  }
  ASSERT_EQ(errno, EAGAIN) << "the queue did not fill";
  bool ended = false;
  {
    SecondCopy second(folders_in(folder.path()), {"/second"},
                      {.tries = 40, .between = 25ms, .send_limit = 300ms});
    ended = pump_until([&] { return second.done(); }, 10s);
    ::close(listener);  // lets a copy blocked in connect go, so that its thread can end
    EXPECT_FALSE(second.ran());
  }
  EXPECT_TRUE(ended) << "the second copy was still connecting after 10 s";
  for (int fd : queued) ::close(fd);
  ::close(lock);
}

// Another user's process listens where the running copy's socket should be (the lock held,
// the folder private): every one of the 40 looks finds it, and it is sent nothing.
TEST(SingleInstance, AListenerOfAnotherUserIsSentNothingOnEachOfTheFortyLooks) {
  SKYDRIFT_NEEDS_ROOT();
  TempFolder folder;
  TempFolder drop;
  fs::permissions(drop.path(), fs::perms::all);
  Squatter squatter(drop.path() / "s.sock");
  ASSERT_TRUE(squatter.ready());
  // A bound socket stays connectable when its file moves: into the private folder it goes.
  fs::rename(drop.path() / "s.sock", folder.path() / kSocketName);
  const int lock = ::open((folder.path() / kLockName).c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  {
    SecondCopy second(folders_in(folder.path()), {"/second", "--secret"});
    ASSERT_TRUE(pump_until([&] { return second.done(); }));
    EXPECT_FALSE(second.ran());
  }
  const Squatter::Heard heard = squatter.stop();
  EXPECT_EQ(heard.connections, 40);
  EXPECT_EQ(heard.bytes, 0);
  ::close(lock);
}

// The runtime folder open to everyone (1777), another user holding a lock there and listening
// on a socket open to all: the launch passes the folder over, runs in the app's own folder, and
// the other user hears nothing; the next launch hands over to it there.
TEST(SingleInstance, ASquattedSharedRuntimeFolderIsPassedOver) {
  SKYDRIFT_NEEDS_ROOT();
  struct Case {
    const char* name;
    mode_t lock_mode;
  };
  for (const Case& c : {Case{"a lock open to all", 0666}, Case{"a lock of its own", 0600}}) {
    SCOPED_TRACE(c.name);
    TempFolder root;
    fs::permissions(root.path(), fs::perms::others_exec, fs::perm_options::add);
    const fs::path shared = root.path() / "shared";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    Squatter squatter(shared / kSocketName, shared / kLockName, c.lock_mode);
    ASSERT_TRUE(squatter.ready());
    const InstanceFolders folders{.runtime = shared, .own = root.path() / "cache" / "own"};
    Heard heard;
    LinuxSingleInstance running(folders, heard.log());
    ASSERT_TRUE(running.become_running_copy({"/first", "--secret"}, heard.second_launch()));
    EXPECT_EQ(running.folder(), folders.own);
    {
      SecondCopy second(folders, {"/second", "--secret"});
      ASSERT_TRUE(pump_until([&] { return second.done(); }));
      EXPECT_FALSE(second.ran());
      EXPECT_EQ(second.logged(), 0);
    }
    EXPECT_EQ(heard.launches(), 1u);
    const Squatter::Heard squatted = squatter.stop();
    EXPECT_EQ(squatted.connections, 0);
    EXPECT_EQ(squatted.bytes, 0);
    EXPECT_EQ(heard.lines, (std::vector<std::string>{"single instance: passed over " +
                                                     shared.string() + " has mode 1777"}));
    RecordProperty(
        std::string("bytes_to_the_other_user_") + (c.lock_mode == 0666 ? "0666" : "0600"),
        std::to_string(squatted.bytes));
  }
}

// Whatever makes the runtime folder or its lock unusable, the copies meet in the app's own
// folder: one runs, the next hands over. A link at the lock's path is never followed.
TEST(SingleInstance, WhenTheRuntimeLockCannotBeHadTheCopiesMeetInTheAppsOwnFolder) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& runtime, const fs::path& root)> make;
    std::string reason;  // after the runtime folder's path
    bool needs_root = false;
  };
  const Case cases[] = {
      {"a pipe at the lock's path",
       [](const fs::path& runtime, const fs::path&) {
         ::mkfifo((runtime / kLockName).c_str(), 0600);
       },
       "/com.brightmoor.skydrift-sim.lock is not a file"},
      {"a lock of another user",
       [](const fs::path& runtime, const fs::path&) {
         testing::write_file(runtime / kLockName, "");
         EXPECT_EQ(::chown((runtime / kLockName).c_str(), testing::kOtherUser, testing::kOtherUser),
                   0);
       },
       "/com.brightmoor.skydrift-sim.lock belongs to user 65534", true},
      {"a folder at the lock's path",
       [](const fs::path& runtime, const fs::path&) { fs::create_directory(runtime / kLockName); },
       "/com.brightmoor.skydrift-sim.lock: Is a directory"},
      {"a link at the lock's path",
       [](const fs::path& runtime, const fs::path& root) {
         fs::create_symlink(root / "victim", runtime / kLockName);
       },
       "/com.brightmoor.skydrift-sim.lock: Too many levels of symbolic links"},
      {"no runtime folder", [](const fs::path& runtime, const fs::path&) { fs::remove(runtime); },
       ": No such file or directory"},
      {"a runtime folder of mode 0755",
       [](const fs::path& runtime, const fs::path&) {
         fs::permissions(runtime,
                         fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec,
                         fs::perm_options::add);
       },
       " has mode 755"},
      {"a runtime folder that is a link",
       [](const fs::path& runtime, const fs::path& root) {
         fs::create_directory(root / "real");
         fs::permissions(root / "real", fs::perms::owner_all);
         fs::remove(runtime);
         fs::create_directory_symlink(root / "real", runtime);
       },
       " is not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_root && ::geteuid() != 0) continue;  // the root-only tests cover it in CI
    TempFolder root;
    const fs::path runtime = root.path() / "runtime";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    c.make(runtime, root.path());
    const InstanceFolders folders{.runtime = runtime, .own = root.path() / "cache" / "own"};
    Heard heard;
    LinuxSingleInstance running(folders, heard.log());
    ASSERT_TRUE(running.become_running_copy({"/first"}, heard.second_launch()));
    EXPECT_EQ(running.folder(), folders.own);
    EXPECT_EQ(heard.lines, (std::vector<std::string>{"single instance: passed over " +
                                                     runtime.string() + c.reason}));
    {
      SecondCopy second(folders, {"/second"});
      ASSERT_TRUE(pump_until([&] { return second.done(); }));
      EXPECT_FALSE(second.ran());
    }
    EXPECT_EQ(heard.launches(), 1u);
    EXPECT_FALSE(fs::exists(root.path() / "victim"));
  }
}

TEST(SingleInstance, WithNoLockAnywhereTheCopyRunsAloneAndSaysWhy) {
  TempFolder root;
  testing::write_file(root.path() / "file", "");
  const InstanceFolders folders{.runtime = root.path() / "missing",
                                .own = root.path() / "file" / "own"};
  Heard heard;
  LinuxSingleInstance running(folders, heard.log());
  EXPECT_TRUE(running.become_running_copy({"/first"}, heard.second_launch()));
  EXPECT_EQ(running.folder(), fs::path());
  EXPECT_EQ(
      heard.lines,
      (std::vector<std::string>{"single instance: no lock could be had, so this copy runs alone (" +
                                folders.runtime->string() + ": No such file or directory; " +
                                folders.own.string() + ": Not a directory)"}));
}

// A folder the app did not make keeps its mode (GLib's stand-in for a missing runtime folder is
// the cache folder); the app's own folder is made, or made private again, 0700.
TEST(SingleInstance, WithoutARuntimeFolderTheCopiesMeetInAPrivateFolderOfTheirOwn) {
  TempFolder root;
  const fs::path cache = root.path() / "cache";
  fs::create_directory(cache);
  fs::permissions(cache, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  ::unsetenv("XDG_RUNTIME_DIR");
  ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  const InstanceFolders folders = linux_instance::instance_folders();
  EXPECT_EQ(folders.runtime, std::nullopt);
  EXPECT_EQ(folders.own, cache / linux_instance::kOwnFolderName);
  for (const bool made_before : {false, true}) {
    SCOPED_TRACE(made_before ? "the own folder there, 0755" : "no own folder yet");
    if (made_before) {
      fs::remove_all(folders.own);
      fs::create_directory(folders.own);
      fs::permissions(folders.own, fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
    }
    Heard heard;
    LinuxSingleInstance running(folders, heard.log());
    ASSERT_TRUE(running.become_running_copy({"/first"}, heard.second_launch()));
    EXPECT_EQ(running.folder(), folders.own);
    EXPECT_EQ(fs::status(folders.own).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(cache).permissions() & fs::perms::mask,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                  fs::perms::others_read | fs::perms::others_exec);
    EXPECT_TRUE(fs::is_socket(folders.own / kSocketName));
    EXPECT_FALSE(fs::exists(cache / kLockName));
    SecondCopy second(folders, {"/second"});
    ASSERT_TRUE(pump_until([&] { return second.done(); }));
    EXPECT_EQ(heard.launches(), 1u);
  }
}

TEST(SingleInstance, AnOwnFolderOfAnotherUserIsNotUsed) {
  SKYDRIFT_NEEDS_ROOT();
  TempFolder root;
  const InstanceFolders folders{.runtime = std::nullopt, .own = root.path() / "own"};
  fs::create_directory(folders.own);
  fs::permissions(folders.own, fs::perms::owner_all);
  ASSERT_EQ(::chown(folders.own.c_str(), testing::kOtherUser, testing::kOtherUser), 0);
  Heard heard;
  LinuxSingleInstance running(folders, heard.log());
  EXPECT_TRUE(running.become_running_copy({"/first"}, heard.second_launch()));
  EXPECT_EQ(running.folder(), fs::path());
  EXPECT_EQ(
      heard.lines,
      (std::vector<std::string>{"single instance: no lock could be had, so this copy runs alone (" +
                                folders.own.string() + " belongs to user 65534)"}));
  EXPECT_FALSE(fs::exists(folders.own / kLockName));
}

// A folder (with something in it) where the socket goes: the running copy takes the path
// back, so the next launch reaches it.
TEST(SingleInstance, AFolderAtTheSocketPathIsReplaced) {
  TempFolder folder;
  testing::write_file(folder.path() / kSocketName / "inside", "x");
  Heard heard;
  LinuxSingleInstance running(folders_in(folder.path()), heard.log());
  ASSERT_TRUE(running.become_running_copy({"/first"}, heard.second_launch()));
  EXPECT_TRUE(fs::is_socket(folder.path() / kSocketName));
  SecondCopy second(folders_in(folder.path()), {"/second"});
  ASSERT_TRUE(pump_until([&] { return second.done(); }));
  EXPECT_FALSE(second.ran());
  EXPECT_EQ(heard.launches(), 1u);
  EXPECT_TRUE(heard.lines.empty());
}

// This process's open file descriptors.
int open_fds() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// Twenty connections that send nothing: the running copy reads at most its limit at once, and
// takes the others as the time limit frees places.
TEST(SingleInstance, NoMoreThanTheLimitOfConnectionsIsReadAtOnce) {
  TempFolder folder;
  Heard heard;
  const InstanceLimits limits{.send_limit = 300ms};
  LinuxSingleInstance running(folders_in(folder.path()), heard.log(), limits);
  ASSERT_TRUE(running.become_running_copy({"/first"}, heard.second_launch()));
  const int before = open_fds();
  std::vector<std::unique_ptr<HeldClient>> clients;
  for (int n = 0; n < 20; ++n) {
    clients.push_back(std::make_unique<HeldClient>(folder.path()));
    ASSERT_TRUE(clients.back()->connected());
  }
  int most = 0;
  EXPECT_TRUE(pump_until([&] {
    most = std::max(most, open_fds() - before - 20);
    return heard.line_count() == 20;
  }));
  EXPECT_EQ(most, static_cast<int>(limits.connections));
  for (const auto& line : heard.lines) {
    EXPECT_EQ(line, dropped_handover_line("not complete within 300 ms"));
  }
}

// Keeps this process at its limit of file descriptors while it lives.
class NoFileDescriptorsLeft {
 public:
  NoFileDescriptorsLeft() {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    int highest = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
      highest = std::max(highest, std::stoi(entry.path().filename().string()));
    }
    rlimit lower = saved_;
    lower.rlim_cur = static_cast<rlim_t>(highest) + 8;
    ::setrlimit(RLIMIT_NOFILE, &lower);
    for (int fd; (fd = ::dup(2)) >= 0;) held_.push_back(fd);
  }
  ~NoFileDescriptorsLeft() { release(); }
  void release() {
    for (int fd : held_) ::close(fd);
    held_.clear();
    ::setrlimit(RLIMIT_NOFILE, &saved_);
  }

 private:
  rlimit saved_{};
  std::vector<int> held_;
};

// Out of file descriptors, the running copy stops taking connections for a moment instead of
// waking again and again on the one it cannot take.
TEST(SingleInstance, OutOfFileDescriptorsTheListenerRestsInsteadOfSpinning) {
  TempFolder folder;
  Heard heard;
  LinuxSingleInstance running(folders_in(folder.path()), heard.log(), {.accept_pause = 60s});
  ASSERT_TRUE(running.become_running_copy({"/first"}, heard.second_launch()));
  HeldClient client(folder.path());
  ASSERT_TRUE(client.connected());
  NoFileDescriptorsLeft none;
  ASSERT_TRUE(pump_until([&] { return heard.line_count() == 1; }));
  int dispatched = 0;
  for (int n = 0; n < 100; ++n) dispatched += g_main_context_iteration(nullptr, FALSE) ? 1 : 0;
  none.release();
  EXPECT_EQ(dispatched, 0);
  EXPECT_EQ(heard.lines, (std::vector<std::string>{"second launch: no connection is taken for "
                                                   "60000 ms (accept4: Too many open files)"}));
}

TEST(SingleInstance, OutOfFileDescriptorsAHandOverIsTakenOnceSomeAreFree) {
  TempFolder folder;
  Heard heard;
  LinuxSingleInstance running(folders_in(folder.path()), heard.log(), {.accept_pause = 20ms});
  ASSERT_TRUE(running.become_running_copy({"/first"}, heard.second_launch()));
  HeldClient client(folder.path());
  ASSERT_TRUE(client.connected());
  const std::string message = encode_handover("/home", {"/late"});
  ASSERT_EQ(::send(client.fd(), message.data(), message.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(message.size()));
  ::shutdown(client.fd(), SHUT_WR);
  NoFileDescriptorsLeft none;
  ASSERT_TRUE(pump_until([&] { return heard.line_count() == 1; }));
  // Still none free: the next tries fail too, without another line.
  for (int n = 0; n < 3; ++n) g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(heard.launches(), 0u);
  none.release();
  EXPECT_TRUE(pump_until([&] { return heard.launches() == 1; }));
  EXPECT_EQ(heard.args[0], (std::vector<std::string>{"/late"}));
  EXPECT_EQ(heard.line_count(), 1u);
}

}  // namespace
}  // namespace skydrift
