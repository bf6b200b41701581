// SingleInstance on Linux: the running copy holds an flock on
// "com.brightmoor.skydrift-sim.lock" for its whole life and listens on the Unix socket
// "com.brightmoor.skydrift-sic.sock" beside it, in a folder private to the user: the runtime
// folder when it is one, else a 0700 folder of the app's own. A second copy looks for the
// socket 40 times 25 ms apart, sends its hand-over only to a listener of its own user and waits
// up to 10000 ms (connecting included) for the running copy to take it. Only the lock decides
// who runs: whatever else holds the socket's path is replaced. The running copy answers
// connections of its own user only, a few at a time, on the thread that runs GLib's default
// main context.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/single_instance.hpp"

namespace skydrift::linux_instance {

inline constexpr std::string_view kLockName = "com.brightmoor.skydrift-sim.lock";
inline constexpr std::string_view kSocketName = "com.brightmoor.skydrift-sic.sock";
// The app's own folder, in the user's cache folder.
inline constexpr std::string_view kOwnFolderName = "com.brightmoor.skydrift-instance";

struct InstanceFolders {
  // $XDG_RUNTIME_DIR: used only when it is a folder (not a link) of this user with mode 0700;
  // never made and never changed.
  std::optional<std::filesystem::path> runtime;
  // The app's own: made when missing (its parents too), kept 0700, refused when it is not a
  // folder of this user. The copies meet here when the runtime folder or its lock will not do.
  std::filesystem::path own;
};

struct InstanceLimits {
  int tries = 40;
  std::chrono::milliseconds between{25};
  std::chrono::milliseconds send_limit{10000};
  // Connections read at once (each holds at most kMaxHandoverBytes); later ones wait in the
  // socket's queue.
  std::size_t connections = 8;
  // How long no connection is taken after accepting one failed (no file descriptor left).
  std::chrono::milliseconds accept_pause{100};
};

class LinuxSingleInstance final : public SingleInstance {
 public:
  // `log` gets the running copy's lines (a folder passed over, a hand-over dropped or
  // refused); a second copy writes nothing there.
  LinuxSingleInstance(InstanceFolders folders, std::function<void(std::string)> log,
                      InstanceLimits limits = {});
  ~LinuxSingleInstance() override;
  LinuxSingleInstance(const LinuxSingleInstance&) = delete;
  LinuxSingleInstance& operator=(const LinuxSingleInstance&) = delete;

  // Takes the lock, or hands `args` over to the copy that holds it: true when this copy runs.
  // Called before the display is opened, so that a second copy never waits on the X server
  // (however busy or stopped the running copy is); become_running_copy then keeps the answer.
  bool decide(const std::vector<std::string>& args);

  bool become_running_copy(const std::vector<std::string>& args,
                           std::function<void(std::vector<std::string> args, std::string cwd)>
                               on_second_launch) override;

  // The folder of the lock this copy took or found held; empty before decide and when no lock
  // could be had.
  const std::filesystem::path& folder() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// $XDG_RUNTIME_DIR when set, and kOwnFolderName in GLib's user cache folder.
InstanceFolders instance_folders();

}  // namespace skydrift::linux_instance
