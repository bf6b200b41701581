// The settings file on Linux: read(2), and write, fsync, rename, fsync of the folder.
#include <fcntl.h>
#include <fmt/core.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "main/settings_file.hpp"
#include "main/unique_fd.hpp"

namespace skydrift {
namespace {

std::string system_error(std::string_view what) {
  return fmt::format("{}: {}", what, std::strerror(errno));
}

// write(2) may take fewer bytes than it is offered, so the loop drops the accepted prefix and
// offers the rest: of 10000 bytes with 4096 taken, 5904 go out next. An empty text succeeds
// without a call.
std::expected<void, std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_error("write"));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return std::nullopt;
  std::string bytes;
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
    if (got < 0) {
      // Interrupted by a signal before any data arrived: the same read is tried again.
      if (errno == EINTR) continue;
      // Drops what was gathered so far, so a caller never takes the start of a file for the whole.
      return std::nullopt;
    }
    // Zero marks the end of the file; an empty file therefore gives an empty string, not nullopt.
    if (got == 0) return bytes;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
}

std::expected<void, std::string> replace_durably(const std::filesystem::path& target,
                                                 const std::filesystem::path& temporary,
                                                 std::string_view bytes) {
  {
    // O_TRUNC clears what an interrupted save may have left under this name.
    UniqueFd file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (file.get() < 0) {
      return std::unexpected(system_error(fmt::format("open {}", temporary.filename().string())));
    }
    if (auto written = write_all(file.get(), bytes); !written) return written;
    // On disk before the rename, so a power cut cannot leave an empty or torn file.
    if (::fsync(file.get()) != 0) return std::unexpected(system_error("fsync"));
    // Closed by hand so that an error reported only at close still stops the rename; release()
    // keeps the destructor from closing the same descriptor again.
    if (::close(file.release()) != 0) return std::unexpected(system_error("close"));
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    return std::unexpected(system_error("rename"));
  }
  // The rename itself lives in the folder.
  const std::filesystem::path folder = target.parent_path();
  // A bare file name has an empty parent, hence ".". The new document is already in place here, so
  // a folder that cannot be opened or flushed does not fail the save.
  UniqueFd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return {};
}

}  // namespace skydrift
