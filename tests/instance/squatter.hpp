// Another local user (nobody, uid 65534) in a forked child: it may hold a lock file, listens on
// a Unix socket open to everyone and counts the connections and bytes that reach it. Needs
// root to change user; CI runs as root, so there it never skips.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

namespace skydrift::testing {

inline constexpr uid_t kOtherUser = 65534;

// Skips a test that needs another user where this process cannot become one; in CI that is a
// failure instead, so the test cannot pass by skipping there.
#define SKYDRIFT_NEEDS_ROOT()                                                      \
  do {                                                                             \
    if (::geteuid() != 0) {                                                        \
      if (std::getenv("CI")) FAIL() << "CI must run as root to test another user"; \
      GTEST_SKIP() << "needs root to act as another user";                         \
    }                                                                              \
  } while (false)

class Squatter {
 public:
  struct Heard {
    int connections = 0;
    long bytes = 0;
  };

  // Listens on `socket`; with `lock`, first makes that file with `lock_mode` and holds an
  // flock on it.
  Squatter(const std::filesystem::path& socket, std::optional<std::filesystem::path> lock = {},
           mode_t lock_mode = 0666) {
    int ready[2], stop[2], told[2];
    if (::pipe(ready) != 0 || ::pipe(stop) != 0 || ::pipe(told) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(stop[1]);
      ::close(told[0]);
      run(socket, lock, lock_mode, ready[1], stop[0], told[1]);
    }
    ::close(ready[1]);
    ::close(stop[0]);
    ::close(told[1]);
    stop_ = stop[1];
    told_ = told[0];
    char byte = 0;
    ready_ = ::read(ready[0], &byte, 1) == 1 && byte == 'r';
    ::close(ready[0]);
  }
  ~Squatter() { (void)stop(); }
  Squatter(const Squatter&) = delete;
  Squatter& operator=(const Squatter&) = delete;

  // Its socket listens (and its lock is held).
  bool ready() const { return ready_; }

  // Ends it; what reached it until then.
  Heard stop() {
    if (pid_ <= 0) return heard_;
    (void)::write(stop_, "s", 1);
    Heard heard;
    if (::read(told_, &heard, sizeof heard) == sizeof heard) heard_ = heard;
    ::waitpid(pid_, nullptr, 0);
    ::close(stop_);
    ::close(told_);
    pid_ = -1;
    return heard_;
  }

 private:
  [[noreturn]] static void run(const std::filesystem::path& socket,
                               const std::optional<std::filesystem::path>& lock, mode_t lock_mode,
                               int ready, int stop, int told) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0) {
      ::_exit(3);
    }
    if (lock) {
      const int fd = ::open(lock->c_str(), O_RDWR | O_CREAT, lock_mode);
      if (fd < 0 || ::fchmod(fd, lock_mode) != 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(4);
    }
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(socket.c_str(), 0777) != 0 || ::listen(listener, 128) != 0) {
      ::_exit(5);
    }
    (void)::write(ready, "r", 1);
    Heard heard;
    std::vector<pollfd> fds = {{.fd = stop, .events = POLLIN, .revents = 0},
                               {.fd = listener, .events = POLLIN, .revents = 0}};
    // Whatever is queued or readable is taken in before a stop is obeyed.
    const auto drain = [&] {
      for (int fd; (fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;) {
        ++heard.connections;
        fds.push_back({.fd = fd, .events = POLLIN, .revents = 0});
      }
      for (std::size_t i = 2; i < fds.size();) {
        char chunk[4096];
        const ssize_t got = ::recv(fds[i].fd, chunk, sizeof chunk, 0);
        if (got > 0) {
          heard.bytes += got;
        } else if (got == 0 || errno != EAGAIN) {
          ::close(fds[i].fd);
          fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
          ++i;
        }
      }
    };
    for (;;) {
      ::poll(fds.data(), fds.size(), -1);
      drain();
      if (fds[0].revents != 0) break;
    }
    drain();
    (void)::write(told, &heard, sizeof heard);
    ::_exit(0);
  }

  pid_t pid_ = -1;
  int stop_ = -1;
  int told_ = -1;
  bool ready_ = false;
  Heard heard_;
};

}  // namespace skydrift::testing
