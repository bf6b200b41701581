// Start-up: phase A (the launch facilities, `Shows`, the page commands) and `setup`, the
// steps run once on the main thread before the first event. Shutdown is the event loop's
// end: nothing of the app's own is cleaned up or saved.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/app.hpp"

namespace skydrift {

// The arguments the login item starts the app with; the app never reads them.
inline const std::vector<std::string> kLaunchArguments = {"--autostart"};

inline constexpr std::string_view kEventsWatched =
    "events: sleep, the screens, the lock, the session, the screensaver, the clock: watched";

using Setup = std::function<std::expected<void, std::string>()>;

struct Startup {
  Ports ports;
  AppParts parts;
  // The per-user configuration folder ($XDG_CONFIG_HOME); nothing when it cannot be resolved.
  std::function<std::optional<std::filesystem::path>()> config_folder;
  // Runs the event loop: `setup` once on the main thread before any other event, then until
  // an exit request with a code; returns that code.
  std::function<int(Setup)> run_loop;
  // The process's arguments, handed to a running copy; never interpreted here.
  std::vector<std::string> args;
};

// Phase A, then the loop. Returns the process's exit code (0 for a second copy and on Quit).
// The app it makes is never destroyed: threads still use it after the loop has ended.
int run_app(Startup startup);

// Phase B on its own, for an app whose phase A has run.
std::expected<void, std::string> setup_app(App& app,
                                           const std::optional<std::filesystem::path>& folder);

}  // namespace skydrift
