// The lock, the socket and the hand-over on both sides.
#include "platform/linux/instance/linux_single_instance.hpp"

#include <fcntl.h>
#include <fmt/core.h>
#include <glib-unix.h>
#include <glib.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <thread>

#include "main/handover.hpp"

namespace skydrift::linux_instance {

namespace {

using Clock = std::chrono::steady_clock;

std::string system_text(std::string_view what, int error) {
  return fmt::format("{}: {}", what, std::strerror(error));
}

std::optional<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  if (text.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

// Rounded up: poll's whole milliseconds must not end the wait before the deadline.
int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for `events` on `fd` until the deadline; false when time ran out.
bool wait_for(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd one{.fd = fd, .events = events, .revents = 0};
    const int ready = ::poll(&one, 1, remaining_ms(deadline));
    if (ready > 0) return true;
    if (ready == 0 && Clock::now() >= deadline) return false;
    if (ready == 0) continue;
    if (errno != EINTR) return true;  // the next call reports the error
  }
}

// Connects to the running copy's socket; -1 when it is not there (yet).
int connect_to(const sockaddr_un& address) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
  ::close(fd);
  return -1;
}

// Sends the whole message, then waits for the running copy to close the connection, which
// it does once it has taken the message. 0 on success, else the error number.
int send_and_wait(int fd, std::string_view message, Clock::time_point deadline) {
  if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) return errno;
  while (!message.empty()) {
    const ssize_t put = ::send(fd, message.data(), message.size(), MSG_NOSIGNAL);
    if (put >= 0) {
      message.remove_prefix(static_cast<std::size_t>(put));
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!wait_for(fd, POLLOUT, deadline)) return ETIMEDOUT;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  ::shutdown(fd, SHUT_WR);
  for (;;) {
    char byte;
    const ssize_t got = ::recv(fd, &byte, 1, 0);
    if (got == 0) return 0;
    if (got > 0) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!wait_for(fd, POLLIN, deadline)) return ETIMEDOUT;
    } else if (errno == ECONNRESET) {
      return 0;  // closed with our bytes unread past what it needed: taken all the same
    } else if (errno != EINTR) {
      return errno;
    }
  }
}

std::string current_folder() {
  char buffer[PATH_MAX];
  return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

}  // namespace

// One second copy's connection, read to its end without blocking the main loop.
struct Connection {
  LinuxSingleInstance::Impl* owner = nullptr;
  int fd = -1;
  std::string bytes;
  guint watch = 0;
  guint timeout = 0;
};

struct LinuxSingleInstance::Impl {
  std::filesystem::path folder;
  std::function<void(std::string)> log;
  InstanceLimits limits;
  std::function<void(std::vector<std::string>, std::string)> on_second_launch;
  std::optional<bool> decided;
  int lock_fd = -1;
  int listen_fd = -1;
  guint listen_watch = 0;
  std::vector<Connection*> connections;

  void say(std::string line) const {
    if (log) log(std::move(line));
  }

  void close_connection(Connection* connection) {
    if (connection->watch) g_source_remove(connection->watch);
    if (connection->timeout) g_source_remove(connection->timeout);
    ::close(connection->fd);
    std::erase(connections, connection);
    delete connection;
  }

  void finish(Connection* connection) {
    auto handover = parse_handover(connection->bytes);
    // Closing first lets the second copy end while the panel is made.
    close_connection(connection);
    if (!handover) {
      say(dropped_handover_line(handover.error()));
    } else if (on_second_launch) {
      on_second_launch(std::move(handover->args), std::move(handover->cwd));
    }
  }

  static gboolean on_readable(gint, GIOCondition, gpointer data) {
    auto* connection = static_cast<Connection*>(data);
    Impl* self = connection->owner;
    char chunk[16384];
    for (;;) {
      const ssize_t got = ::recv(connection->fd, chunk, sizeof chunk, 0);
      if (got > 0) {
        connection->bytes.append(chunk, static_cast<std::size_t>(got));
        if (connection->bytes.size() > kMaxHandoverBytes) {
          connection->watch = 0;
          self->close_connection(connection);
          self->say(dropped_handover_line(fmt::format("more than {} bytes", kMaxHandoverBytes)));
          return G_SOURCE_REMOVE;
        }
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return G_SOURCE_CONTINUE;
      connection->watch = 0;
      if (got == 0) {
        self->finish(connection);
      } else {
        self->close_connection(connection);
        self->say(dropped_handover_line(system_text("recv", errno)));
      }
      return G_SOURCE_REMOVE;
    }
  }

  static gboolean on_too_slow(gpointer data) {
    auto* connection = static_cast<Connection*>(data);
    Impl* self = connection->owner;
    connection->timeout = 0;
    self->close_connection(connection);
    self->say(dropped_handover_line(
        fmt::format("not complete within {} ms", self->limits.send_limit.count())));
    return G_SOURCE_REMOVE;
  }

  static gboolean on_connection(gint, GIOCondition, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    for (;;) {
      const int fd = ::accept4(self->listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return G_SOURCE_CONTINUE;  // EAGAIN: all taken; anything else: the next one may do
      }
      ucred peer{};
      socklen_t size = sizeof peer;
      if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
        ::close(fd);
        self->say(refused_peer_line(size == sizeof peer ? peer.uid : static_cast<uid_t>(-1)));
        continue;
      }
      auto* connection =
          new Connection{.owner = self, .fd = fd, .bytes = {}, .watch = 0, .timeout = 0};
      self->connections.push_back(connection);
      connection->watch = g_unix_fd_add(
          fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_readable, connection);
      connection->timeout = g_timeout_add(static_cast<guint>(self->limits.send_limit.count()),
                                          on_too_slow, connection);
    }
  }

  // The running copy's socket; a failure leaves it running without one.
  void listen() {
    const auto path = folder / kSocketName;
    const auto address = socket_address(path);
    if (!address) {
      say(fmt::format("single instance: the path {} is too long for a socket", path.string()));
      return;
    }
    // A socket left by a copy that was killed: the lock says it is ours now.
    ::unlink(path.c_str());
    listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listen_fd < 0 ||
        ::bind(listen_fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
        ::listen(listen_fd, SOMAXCONN) != 0) {
      say(fmt::format("single instance: {}", system_text(path.string(), errno)));
      if (listen_fd >= 0) ::close(listen_fd);
      listen_fd = -1;
      return;
    }
    listen_watch = g_unix_fd_add(listen_fd, G_IO_IN, on_connection, this);
  }

  // The second copy's side; whatever happens, this copy ends with code 0 afterwards.
  void hand_over(const std::vector<std::string>& args) const {
    const auto address = socket_address(folder / kSocketName);
    int fd = -1;
    for (int attempt = 0; address && attempt < limits.tries && fd < 0; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(limits.between);
      fd = connect_to(*address);
    }
    const auto waited = limits.between * limits.tries;
    if (fd < 0) {
      fmt::print(stderr,
                 "single_instance detected an existing instance mutex, but the target window was "
                 "not found within {}ms\n",
                 waited.count());
      return;
    }
    const int error = send_and_wait(fd, encode_handover(current_folder(), args),
                                    Clock::now() + limits.send_limit);
    ::close(fd);
    if (error != 0) {
      fmt::print(stderr,
                 "single_instance failed to forward arguments to the running instance within "
                 "{}ms (error {})\n",
                 limits.send_limit.count(), error);
    }
  }
};

LinuxSingleInstance::LinuxSingleInstance(std::filesystem::path folder,
                                         std::function<void(std::string)> log,
                                         InstanceLimits limits)
    : impl_(std::make_unique<Impl>()) {
  impl_->folder = std::move(folder);
  impl_->log = std::move(log);
  impl_->limits = limits;
}

LinuxSingleInstance::~LinuxSingleInstance() {
  while (!impl_->connections.empty()) impl_->close_connection(impl_->connections.back());
  if (impl_->listen_watch) g_source_remove(impl_->listen_watch);
  if (impl_->listen_fd >= 0) ::close(impl_->listen_fd);
  if (impl_->lock_fd >= 0) ::close(impl_->lock_fd);  // the lock goes with it
}

bool LinuxSingleInstance::become_running_copy(
    const std::vector<std::string>& args,
    std::function<void(std::vector<std::string>, std::string)> on_second_launch) {
  // Connections are taken on the main loop, which runs only after this: none is missed.
  const bool running = impl_->decided ? *impl_->decided : decide(args);
  if (running) impl_->on_second_launch = std::move(on_second_launch);
  return running;
}

bool LinuxSingleInstance::decide(const std::vector<std::string>& args) {
  if (impl_->decided) return *impl_->decided;
  impl_->decided = true;
  const auto lock_path = impl_->folder / kLockName;
  const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    // Without the lock nothing can tell the copies apart: this one runs.
    impl_->say(fmt::format("single instance: {}", system_text(lock_path.string(), errno)));
    return true;
  }
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
      impl_->decided = false;
      impl_->hand_over(args);
      return false;
    }
    impl_->say(fmt::format("single instance: {}", system_text(lock_path.string(), error)));
    return true;
  }
  impl_->lock_fd = fd;  // held until the process ends
  impl_->listen();
  return true;
}

std::filesystem::path instance_folder() {
  std::filesystem::path folder(g_get_user_runtime_dir());
  // $XDG_RUNTIME_DIR is the session's and private already; GLib's stand-in for it is made so.
  if (g_mkdir_with_parents(folder.c_str(), 0700) == 0) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0 && info.st_uid == ::getuid() &&
        (info.st_mode & 077) != 0) {
      ::chmod(folder.c_str(), 0700);
    }
  }
  return folder;
}

}  // namespace skydrift::linux_instance
