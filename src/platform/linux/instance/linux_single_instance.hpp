// SingleInstance on Linux: the running copy holds an flock on
// "com.brightmoor.skydrift-sim.lock" for its whole life and listens on the Unix socket
// "com.brightmoor.skydrift-sic.sock" beside it, in the user's private runtime folder. A second
// copy looks for the socket 40 times 25 ms apart, sends its hand-over and waits up to
// 10000 ms for the running copy to take it. Only the lock decides who runs: a socket left by
// a killed copy is replaced. The running copy answers connections of its own user only, on
// the thread that runs GLib's default main context.
#pragma once

#include <chrono>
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

struct InstanceLimits {
  int tries = 40;
  std::chrono::milliseconds between{25};
  std::chrono::milliseconds send_limit{10000};
};

class LinuxSingleInstance final : public SingleInstance {
 public:
  // `log` gets the running copy's lines (a hand-over dropped or refused); a second copy
  // writes nothing there.
  LinuxSingleInstance(std::filesystem::path folder, std::function<void(std::string)> log,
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

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// $XDG_RUNTIME_DIR, else GLib's user runtime folder; made when missing and kept 0700.
std::filesystem::path instance_folder();

}  // namespace skydrift::linux_instance
