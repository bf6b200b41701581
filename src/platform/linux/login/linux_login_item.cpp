// The autostart entry's files.
#include "platform/linux/login/linux_login_item.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <fmt/core.h>
#include <gio/gdesktopappinfo.h>
#include <glib.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>
#include <utility>

#include "main/autostart_entry.hpp"
#include "main/unique_fd.hpp"
#include "main/utf8.hpp"
#include "platform/linux/common/glib_ptr.hpp"

namespace skydrift::linux_login {

namespace {

// A failed file operation: whether it was refused for lack of rights, or the entry is one
// the desktop cannot load; and what it says.
struct Failure {
  bool refused = false;
  bool unloadable = false;
  std::string text;
};

Failure failure(std::string_view what, const std::filesystem::path& path, int error) {
  return {.refused = error == EACCES || error == EPERM || error == EROFS,
          .unloadable = false,
          .text = fmt::format("{} {}: {}", what, path.string(), std::strerror(error))};
}

std::filesystem::path entry_in(const std::filesystem::path& folder) {
  return folder / kAutostartFileName;
}

void sync_folder(const std::filesystem::path& folder) {
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

// The text of the entry; nothing when it is not there. A file past the reader's limit comes
// back cut, one byte over it, so the reader refuses it.
std::expected<std::optional<std::string>, std::string> read_entry(
    const std::filesystem::path& folder) {
  const auto path = entry_in(folder);
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<std::string>();
    return std::unexpected(failure("open", path, errno).text);
  }
  std::string text;
  char chunk[4096];
  while (text.size() <= kMaxEntryBytes) {
    const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(failure("read", path, errno).text);
    }
    if (got == 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
  }
  if (text.size() > kMaxEntryBytes) text.resize(kMaxEntryBytes + 1);
  return std::optional<std::string>(std::move(text));
}

std::expected<void, Failure> write_all(int fd, std::string_view bytes,
                                       const std::filesystem::path& path) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(failure("write", path, errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return {};
}

// A writer's temporary entry is named by its process, so writers never share one.
std::string temporary_name(pid_t pid) {
  return fmt::format(".{}.{}.tmp", kAutostartFileName, pid);
}

// The writer a temporary entry of ours belongs to; nothing for any other name.
std::optional<pid_t> temporary_owner(std::string_view name) {
  const std::string head = fmt::format(".{}.", kAutostartFileName);
  constexpr std::string_view tail = ".tmp";
  if (!name.starts_with(head) || !name.ends_with(tail)) return std::nullopt;
  const std::string_view digits = name.substr(head.size(), name.size() - head.size() - tail.size());
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0) {
    return std::nullopt;
  }
  return pid;
}

// A writer killed between its temporary file and the rename leaves that file behind, and
// every such kill another one: before writing, the files of writers that are gone go.
void remove_stale_temporaries(const std::filesystem::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const auto owner = temporary_owner(entry->d_name);
    if (!owner || *owner == ::getpid()) continue;
    // A writer of another user is alive too (EPERM), and its file stays.
    if (::kill(*owner, 0) != 0 && errno == ESRCH) ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

// The desktop's own reader takes the file as an application it can start (GLib checks the
// Exec line's program the way a launcher finds it).
bool desktop_loads(const std::filesystem::path& file) {
  const linux_common::GObjectPtr<GDesktopAppInfo> info(
      g_desktop_app_info_new_from_filename(file.c_str()));
  return info != nullptr;
}

// Through a temporary file of this process, flushed to disk before the rename, so a crash
// leaves the old entry or the new one, never a torn one. Only an entry the desktop loads takes
// the place of the old one, and only an old one that could be read.
std::expected<void, Failure> write_entry(const std::filesystem::path& folder, std::string_view text,
                                         bool make_parent) {
  const auto parent = folder.parent_path();
  if (make_parent) {
    std::error_code ignored;
    std::filesystem::create_directories(parent, ignored);  // a failure shows below
  }
  if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
    return std::unexpected(failure("mkdir", folder, errno));
  }
  if (auto old = read_entry(folder); !old) {
    return std::unexpected(Failure{.refused = false, .unloadable = false, .text = old.error()});
  }
  remove_stale_temporaries(folder);
  const auto path = entry_in(folder);
  const auto temporary = folder / temporary_name(::getpid());
  {
    UniqueFd file(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (file.get() < 0) return std::unexpected(failure("open", temporary, errno));
    auto written = write_all(file.get(), text, temporary);
    if (written && ::fsync(file.get()) != 0) {
      written = std::unexpected(failure("fsync", temporary, errno));
    }
    if (written && ::close(file.release()) != 0) {
      written = std::unexpected(failure("close", temporary, errno));
    }
    if (written && !desktop_loads(temporary)) {
      written = std::unexpected(Failure{.refused = false, .unloadable = true, .text = {}});
    }
    if (!written) {
      ::unlink(temporary.c_str());
      return written;
    }
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return std::unexpected(failure("rename", path, error));
  }
  sync_folder(folder);
  return {};
}

// Gone afterwards; one that was not there is no failure.
std::expected<void, Failure> remove_entry(const std::filesystem::path& folder) {
  const auto path = entry_in(folder);
  if (::unlink(path.c_str()) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return std::unexpected(failure("unlink", path, errno));
  }
  sync_folder(folder);
  return {};
}

// The system's folder counts only where its config folder is there: it is never made.
bool usable(const std::optional<std::filesystem::path>& folder) {
  std::error_code ignored;
  return folder && std::filesystem::is_directory(folder->parent_path(), ignored);
}

// One step of a path (the file itself, a folder, a link) that only root may change.
bool root_only(const std::filesystem::path& step) {
  struct stat info {};
  if (::lstat(step.c_str(), &info) != 0 || info.st_uid != 0) return false;
  // A link's own bits mean nothing: the folder it is in decides who may change it.
  return S_ISLNK(info.st_mode) || (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Each step of the path from the root down.
bool root_only_all_the_way(const std::filesystem::path& path) {
  std::filesystem::path step;
  for (const auto& part : path) {
    step /= part;
    if (!root_only(step)) return false;
  }
  return true;
}

}  // namespace

bool installed_program(const std::filesystem::path& program) {
  if (!program.is_absolute()) return false;
  std::error_code error;
  const auto real = std::filesystem::canonical(program, error);
  // The path as written, and where its links lead.
  return !error && root_only_all_the_way(program) && root_only_all_the_way(real);
}

LinuxLoginItem::LinuxLoginItem(AutostartFolders folders, std::string program,
                               std::vector<std::string> args, std::function<void(std::string)> log)
    : folders_(std::move(folders)),
      program_(std::move(program)),
      args_(std::move(args)),
      log_(std::move(log)) {}

std::expected<void, std::string> LinuxLoginItem::enable() {
  // A desktop entry holds UTF-8 only, so no entry can name this program.
  if (!is_utf8(program_)) {
    return refuse(
        fmt::format("login item: no autostart entry is written, as the program's path "
                    "is not UTF-8 ({})",
                    to_valid_utf8(program_)));
  }
  const std::string text = render_autostart_entry(program_, args_);
  const auto unloadable = [&] {
    return refuse(fmt::format(
        "login item: no autostart entry is written, as the desktop cannot load one that starts {}",
        program_));
  };
  // All users' entry only for a program no other user can change.
  if (usable(folders_.system) && installed_program(program_)) {
    auto written = write_entry(*folders_.system, text, false);
    if (written) {
      // The user's entry of the same name hides the system's: one that keeps the item off
      // goes, as a re-approval does.
      auto user = read_entry(folders_.user);
      if (!user) return std::unexpected(user.error());
      if (entry_blocks(entry_state(*user))) {
        if (auto removed = remove_entry(folders_.user); !removed) {
          return std::unexpected(removed.error().text);
        }
      }
      return {};
    }
    if (written.error().unloadable) return unloadable();
    if (!written.error().refused) return std::unexpected(written.error().text);
  }
  if (auto written = write_entry(folders_.user, text, true); !written) {
    if (written.error().unloadable) return unloadable();
    return std::unexpected(written.error().text);
  }
  return {};
}

std::expected<void, std::string> LinuxLoginItem::refuse(std::string line) const {
  if (log_) log_(line);
  return std::unexpected(std::move(line));
}

std::expected<void, std::string> LinuxLoginItem::disable() {
  if (folders_.system) {
    if (auto removed = remove_entry(*folders_.system); !removed && !removed.error().refused) {
      return std::unexpected(removed.error().text);
    }
  }
  if (auto removed = remove_entry(folders_.user); !removed) {
    return std::unexpected(removed.error().text);
  }
  return {};
}

std::expected<bool, std::string> LinuxLoginItem::is_enabled() {
  auto user = read_entry(folders_.user);
  if (!user) return std::unexpected(user.error());
  EntryState system = EntryState::absent;
  // The user's entry hides the system's: that one is read only when there is none.
  if (folders_.system && !user->has_value()) {
    auto text = read_entry(*folders_.system);
    if (!text) return std::unexpected(text.error());
    system = entry_state(*text);
  }
  return login_item_enabled(entry_state(*user), system);
}

// The entry the desktop uses: the user's hides the system's of the same name.
std::string LinuxLoginItem::place() {
  std::error_code error;
  const auto user = entry_in(folders_.user);
  if (std::filesystem::exists(user, error)) return user.string();
  if (folders_.system) {
    const auto system = entry_in(*folders_.system);
    if (std::filesystem::exists(system, error)) return system.string();
  }
  return user.string();
}

std::unique_ptr<LoginItem> make_linux_login_item(std::vector<std::string> args,
                                                 std::function<void(std::string)> log) {
  AutostartFolders folders{.user = std::filesystem::path(g_get_user_config_dir()) / "autostart",
                           .system = std::nullopt};
  if (const gchar* const* dirs = g_get_system_config_dirs(); dirs && dirs[0] && *dirs[0]) {
    folders.system = std::filesystem::path(dirs[0]) / "autostart";
  }
  // The path the kernel started; a renamed or moved file is the login item's own problem.
  linux_common::GCharPtr self(g_file_read_link("/proc/self/exe", nullptr));
  std::string program = self ? std::string(self.get()) : std::string("skydrift");
  return std::make_unique<LinuxLoginItem>(std::move(folders), std::move(program), std::move(args),
                                          std::move(log));
}

}  // namespace skydrift::linux_login
