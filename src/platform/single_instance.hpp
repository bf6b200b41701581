// SingleInstance: one running copy per session.
//
// Threads: become_running_copy is called once, on the main thread, before the main loop runs.
// on_second_launch runs later on the thread running GLib's default main context (the main
// thread), once per hand-over taken.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace skydrift {

class SingleInstance {
 public:
  virtual ~SingleInstance() = default;
  // True when this process is the running copy. Otherwise the arguments went to the
  // running copy and this one should exit with code 0.
  virtual bool become_running_copy(
      const std::vector<std::string>& args,
      std::function<void(std::vector<std::string> args, std::string cwd)> on_second_launch) = 0;
};

}  // namespace skydrift
