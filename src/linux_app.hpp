// The app as the Linux executable builds it: the platform objects, the parts, start-up and the
// loop. A harness that runs the app in its own process (a benchmark, a test's variant of the
// executable) passes taps to watch it; the executable passes none.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "main/app.hpp"

namespace skydrift {

struct LinuxAppTaps {
  // Each page call before the app takes it (main thread).
  std::function<void(const PageCall&)> page_call;
  // Once setup has run (main thread), with the app.
  std::function<void(App&)> set_up;
};

// Runs the app until it quits, then ends the process with the app's exit code. Nothing of the
// app's own is cleaned up: the timer and events threads and a show's workers end with the
// process instead of racing the destructors.
[[noreturn]] void run_linux_app(std::vector<std::string> args, LinuxAppTaps taps = {});

}  // namespace skydrift
