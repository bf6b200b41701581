// A virtual desktop of the process's own (scripts/desktop start --env FILE): its variables
// become the process's, so GTK, the web engine and the X tools started from here use it.
#pragma once

#include <expected>
#include <string>

namespace skydrift::show_e2e {

class VirtualDesktop {
 public:
  VirtualDesktop() = default;
  ~VirtualDesktop() { stop(); }
  VirtualDesktop(const VirtualDesktop&) = delete;
  VirtualDesktop& operator=(const VirtualDesktop&) = delete;

  // Two tries: a desktop started at the same time elsewhere may take the display it picked.
  std::expected<void, std::string> start();
  void stop();
  const std::string& folder() const { return dir_; }

 private:
  std::string dir_;
};

// Runs a command through /bin/sh; its exit status and standard output.
struct CommandResult {
  int status = -1;
  std::string out;
};
CommandResult run_command(const std::string& command);

}  // namespace skydrift::show_e2e
