// The app as the Windows executable builds it: the platform objects, the parts, start-up and
// the message loop. A harness that runs the app in its own process (the end-to-end test's
// variant of the executable) passes taps to watch it; the executable passes none.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "main/app.hpp"
#include "modes/app_log.hpp"

namespace skydrift {

struct WindowsAppTaps {
  // Each app-log line as it is stored (any thread; it must take no lock).
  AppLog::Tap log_line = nullptr;
  // Once setup has run (main thread), with the app.
  std::function<void(App&)> set_up;
};

// Runs the app until it quits, then ends the process with the app's exit code. Nothing of the
// app's own is cleaned up: the timer and events threads end with the process.
[[noreturn]] void run_windows_app(std::vector<std::string> args, WindowsAppTaps taps = {});

}  // namespace skydrift
