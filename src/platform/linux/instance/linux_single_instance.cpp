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
#include <cstdlib>
#include <cstring>
#include <expected>
#include <optional>
#include <thread>

#include "main/handover.hpp"
#include "main/unique_fd.hpp"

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

// What one connection attempt found.
enum class Reach { connected, absent, busy, foreign };

struct Attempt {
  Reach reach = Reach::absent;
  int fd = -1;
};

// One attempt, without blocking: a running copy whose queue is full answers `busy`, a listener
// of another user `foreign` (its connection closed before a byte is sent).
Attempt connect_to(const sockaddr_un& address, Clock::time_point deadline) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.get() < 0) return {};
  int connected = 0;
  do {
    connected = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (connected != 0 && errno == EINTR);
  if (connected != 0 && errno == EAGAIN) return {.reach = Reach::busy, .fd = -1};
  if (connected != 0 && errno == EINPROGRESS) {
    int error = 0;
    socklen_t size = sizeof error;
    if (!wait_for(fd.get(), POLLOUT, deadline)) return {.reach = Reach::busy, .fd = -1};
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) return {};
  } else if (connected != 0) {
    return {};
  }
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer ||
      peer.uid != ::getuid()) {
    return {.reach = Reach::foreign, .fd = -1};
  }
  return {.reach = Reach::connected, .fd = fd.release()};
}

// Sends the whole message, then waits for the running copy to close the connection, which
// it does once it has taken the message. 0 on success, else the error number.
int send_and_wait(int fd, std::string_view message, Clock::time_point deadline) {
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

// The runtime folder as it is: a folder, not a link, of this user and no one else.
std::expected<void, std::string> check_private(const std::filesystem::path& folder) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) {
    return std::unexpected(system_text(folder.string(), errno));
  }
  if (!S_ISDIR(info.st_mode)) {
    return std::unexpected(fmt::format("{} is not a folder", folder.string()));
  }
  if (info.st_uid != ::getuid()) {
    return std::unexpected(fmt::format("{} belongs to user {}", folder.string(), info.st_uid));
  }
  if ((info.st_mode & 0777) != 0700) {
    return std::unexpected(fmt::format("{} has mode {:o}", folder.string(), info.st_mode & 07777));
  }
  return {};
}

// The app's own folder, made when missing. Its name is the app's, so its mode is set to 0700
// whatever made it looser; one that belongs to someone else is refused.
std::expected<void, std::string> make_own(const std::filesystem::path& folder) {
  // Missing parents are the app's own too; a failure shows below.
  (void)g_mkdir_with_parents(folder.parent_path().c_str(), 0700);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::unexpected(system_text(folder.string(), errno));
  }
  const UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (dir.get() < 0 || ::fstat(dir.get(), &info) != 0) {
    return std::unexpected(system_text(folder.string(), errno));
  }
  if (info.st_uid != ::getuid()) {
    return std::unexpected(fmt::format("{} belongs to user {}", folder.string(), info.st_uid));
  }
  if ((info.st_mode & 07777) != 0700 && ::fchmod(dir.get(), 0700) != 0) {
    return std::unexpected(system_text(folder.string(), errno));
  }
  return {};
}

// What trying one folder's lock came to.
struct LockTry {
  enum { taken, held, unusable } outcome = unusable;
  int fd = -1;         // taken: the lock, held for life
  std::string reason;  // unusable: why
};

// The lock file is a regular file of this user, never followed through a link.
LockTry try_lock(const std::filesystem::path& folder) {
  const auto path = folder / kLockName;
  UniqueFd fd(::open(path.c_str(),
                     O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600));
  if (fd.get() < 0) return {.reason = system_text(path.string(), errno)};
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return {.reason = system_text(path.string(), errno)};
  if (!S_ISREG(info.st_mode)) return {.reason = fmt::format("{} is not a file", path.string())};
  if (info.st_uid != ::getuid()) {
    return {.reason = fmt::format("{} belongs to user {}", path.string(), info.st_uid)};
  }
  int locked = 0;
  do {
    locked = ::flock(fd.get(), LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked == 0) return {.outcome = LockTry::taken, .fd = fd.release(), .reason = {}};
  if (errno == EWOULDBLOCK) return {.outcome = LockTry::held, .fd = -1, .reason = {}};
  return {.reason = system_text(path.string(), errno)};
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
  InstanceFolders folders;
  std::function<void(std::string)> log;
  InstanceLimits limits;
  std::function<void(std::vector<std::string>, std::string)> on_second_launch;
  std::optional<bool> decided;
  std::filesystem::path folder;
  int lock_fd = -1;
  int listen_fd = -1;
  guint listen_watch = 0;
  guint pause_timer = 0;
  bool pause_told = false;
  std::vector<Connection*> connections;

  void say(std::string line) const {
    if (log) log(std::move(line));
  }

  // Connections are taken while fewer than the limit are open and no pause runs.
  void watch_listener() {
    if (listen_fd >= 0 && listen_watch == 0 && pause_timer == 0 &&
        connections.size() < limits.connections) {
      listen_watch = g_unix_fd_add(listen_fd, G_IO_IN, on_connection, this);
    }
  }

  void close_connection(Connection* connection) {
    if (connection->watch) g_source_remove(connection->watch);
    if (connection->timeout) g_source_remove(connection->timeout);
    ::close(connection->fd);
    std::erase(connections, connection);
    delete connection;
    watch_listener();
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
      const int error = errno;
      connection->watch = 0;
      if (got == 0) {
        self->finish(connection);
      } else {
        self->close_connection(connection);
        self->say(dropped_handover_line(system_text("recv", error)));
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

  static gboolean on_pause_over(gpointer data) {
    auto* self = static_cast<Impl*>(data);
    self->pause_timer = 0;
    self->watch_listener();
    return G_SOURCE_REMOVE;
  }

  // Taking a connection failed (no file descriptor left, or no memory): the queued ones wait
  // a moment instead of waking the loop again at once. One line for a run of failures.
  void pause_accepting(int error) {
    pause_timer =
        g_timeout_add(static_cast<guint>(limits.accept_pause.count()), on_pause_over, this);
    if (!pause_told) {
      say(fmt::format("second launch: no connection is taken for {} ms ({})",
                      limits.accept_pause.count(), system_text("accept4", error)));
      pause_told = true;
    }
  }

  // Takes queued connections up to the limit; false when the listener's watch is to go.
  bool accept_queued() {
    while (connections.size() < limits.connections) {
      const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
        pause_accepting(errno);
        return false;
      }
      pause_told = false;
      ucred peer{};
      socklen_t size = sizeof peer;
      if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
        ::close(fd);
        say(refused_peer_line(size == sizeof peer ? peer.uid : static_cast<uid_t>(-1)));
        continue;
      }
      auto* connection =
          new Connection{.owner = this, .fd = fd, .bytes = {}, .watch = 0, .timeout = 0};
      connections.push_back(connection);
      connection->watch = g_unix_fd_add(
          fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_readable, connection);
      connection->timeout =
          g_timeout_add(static_cast<guint>(limits.send_limit.count()), on_too_slow, connection);
    }
    return false;  // watched again when one of them closes
  }

  static gboolean on_connection(gint, GIOCondition, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (self->accept_queued()) return G_SOURCE_CONTINUE;
    self->listen_watch = 0;
    return G_SOURCE_REMOVE;
  }

  // The running copy's socket; a failure leaves it running without one.
  void listen() {
    const auto path = folder / kSocketName;
    const auto address = socket_address(path);
    if (!address) {
      say(fmt::format("single instance: the path {} is too long for a socket", path.string()));
      return;
    }
    // The lock says the path is ours now: a socket left by a copy that was killed, or anything
    // else made there, goes.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);  // a failure shows below
    listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listen_fd < 0 ||
        ::bind(listen_fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
        ::listen(listen_fd, SOMAXCONN) != 0) {
      say(fmt::format("single instance: {}", system_text(path.string(), errno)));
      if (listen_fd >= 0) ::close(listen_fd);
      listen_fd = -1;
      return;
    }
    watch_listener();
  }

  // The second copy's side; whatever happens, this copy ends with code 0 afterwards.
  void hand_over(const std::vector<std::string>& args) const {
    const auto address = socket_address(folder / kSocketName);
    // The send's limit runs from the first sign of the running copy, connecting included.
    std::optional<Clock::time_point> deadline;
    int fd = -1;
    for (int attempt = 0; address && attempt < limits.tries;) {
      const Attempt tried =
          connect_to(*address, deadline.value_or(Clock::now() + limits.send_limit));
      if (tried.reach == Reach::connected) {
        fd = tried.fd;
        if (!deadline) deadline = Clock::now() + limits.send_limit;
        break;
      }
      if (tried.reach == Reach::busy) {
        if (!deadline) deadline = Clock::now() + limits.send_limit;
        if (Clock::now() >= *deadline) {
          print_send_failure(ETIMEDOUT);
          return;
        }
      } else if (++attempt == limits.tries) {
        break;
      }
      std::this_thread::sleep_for(limits.between);
    }
    if (fd < 0) {
      fmt::print(stderr,
                 "single_instance detected an existing instance mutex, but the target window was "
                 "not found within {}ms\n",
                 (limits.between * limits.tries).count());
      return;
    }
    const int error = send_and_wait(fd, encode_handover(current_folder(), args), *deadline);
    ::close(fd);
    if (error != 0) print_send_failure(error);
  }

  void print_send_failure(int error) const {
    fmt::print(stderr,
               "single_instance failed to forward arguments to the running instance within "
               "{}ms (error {})\n",
               limits.send_limit.count(), error);
  }

  // The folders in order; the running copy tells which it passed over and why.
  bool decide(const std::vector<std::string>& args) {
    std::vector<std::string> passed_over;
    const auto in = [&](const std::filesystem::path& candidate,
                        std::expected<void, std::string> usable) -> std::optional<bool> {
      LockTry lock = usable ? try_lock(candidate) : LockTry{.reason = usable.error()};
      if (lock.outcome == LockTry::unusable) {
        passed_over.push_back(std::move(lock.reason));
        return std::nullopt;
      }
      folder = candidate;
      if (lock.outcome == LockTry::held) {
        hand_over(args);
        return false;
      }
      lock_fd = lock.fd;  // held until the process ends
      for (const auto& why : passed_over) say(fmt::format("single instance: passed over {}", why));
      listen();
      return true;
    };
    std::optional<bool> running;
    if (folders.runtime) running = in(*folders.runtime, check_private(*folders.runtime));
    if (!running) running = in(folders.own, make_own(folders.own));
    if (running) return *running;
    // Without a lock nothing can tell the copies apart: this one runs.
    std::string why;
    for (const auto& reason : passed_over) why += (why.empty() ? "" : "; ") + reason;
    say(fmt::format("single instance: no lock could be had, so this copy runs alone ({})", why));
    return true;
  }
};

LinuxSingleInstance::LinuxSingleInstance(InstanceFolders folders,
                                         std::function<void(std::string)> log,
                                         InstanceLimits limits)
    : impl_(std::make_unique<Impl>()) {
  impl_->folders = std::move(folders);
  impl_->log = std::move(log);
  impl_->limits = limits;
}

LinuxSingleInstance::~LinuxSingleInstance() {
  if (impl_->listen_watch) g_source_remove(impl_->listen_watch);
  if (impl_->pause_timer) g_source_remove(impl_->pause_timer);
  if (impl_->listen_fd >= 0) ::close(impl_->listen_fd);
  impl_->listen_fd = -1;  // no new watch while the connections close
  while (!impl_->connections.empty()) impl_->close_connection(impl_->connections.back());
  if (impl_->lock_fd >= 0) ::close(impl_->lock_fd);  // the lock goes with it
}

bool LinuxSingleInstance::become_running_copy(
    const std::vector<std::string>& args,
    std::function<void(std::vector<std::string>, std::string)> on_second_launch) {
  // Connections are taken on the main loop, which runs only after this: none is missed.
  const bool running = decide(args);
  if (running) impl_->on_second_launch = std::move(on_second_launch);
  return running;
}

bool LinuxSingleInstance::decide(const std::vector<std::string>& args) {
  if (!impl_->decided) impl_->decided = impl_->decide(args);
  return *impl_->decided;
}

const std::filesystem::path& LinuxSingleInstance::folder() const {
  return impl_->folder;
}

InstanceFolders instance_folders() {
  InstanceFolders folders{.runtime = std::nullopt,
                          .own = std::filesystem::path(g_get_user_cache_dir()) / kOwnFolderName};
  // GLib's stand-in for a missing $XDG_RUNTIME_DIR is the cache folder itself, which is not
  // the app's to change: the app's own folder takes that place.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
    folders.runtime = std::filesystem::path(runtime);
  }
  return folders;
}

}  // namespace skydrift::linux_instance
