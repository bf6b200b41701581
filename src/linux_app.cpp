/*
 * Runs the app on Linux from the single-instance decision to the end of the process. It builds the
 * platform objects and the table of app parts, then hands both to run_app() in a Startup, which
 * reaches the main loop through a callback. The optional taps let a caller watch page calls and
 * get hold of the app once it is set up.
 */
#include "linux_app.hpp"

#include <fmt/core.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>

#include "main/event_part.hpp"
#include "main/launch_rules.hpp"
#include "main/page_command_part.hpp"
#include "main/panel_part.hpp"
#include "main/standins.hpp"
#include "main/startup.hpp"
#include "main/tray_part.hpp"
#include "modes/app_log.hpp"
#include "platform/linux/events/linux_event_source.hpp"
#include "platform/linux/facts/linux_system_facts.hpp"
#include "platform/linux/instance/linux_single_instance.hpp"
#include "platform/linux/login/linux_login_item.hpp"
#include "platform/linux/shell/linux_shell.hpp"
#include "platform/linux/shell/main_loop.hpp"
#include "platform/linux/tray/linux_tray.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace skydrift {

// Does not return: each path ends in _Exit, so code after the call never runs and the caller's
// destructors are skipped.
void run_linux_app(std::vector<std::string> args, LinuxAppTaps taps) {
  // A second copy hands over and ends before the display is opened.
  linux_instance::LinuxSingleInstance single_instance(
      linux_instance::instance_folders(), [](const std::string& line) { app_log().append(line); });
  if (!single_instance.decide(args)) {
    // _Exit does not have to flush stdio buffers, so pending output is pushed out first.
    std::fflush(nullptr);
    std::_Exit(0);
  }

  auto loop = linux_shell::MainLoop::create();
  if (!loop) {
    fmt::print(stderr, "{}\n", loop.error());
    std::fflush(nullptr);
    std::_Exit(1);
  }
  linux_shell::MainLoop& main_loop = **loop;

  auto login_item = linux_login::make_linux_login_item(
      kLaunchArguments, [](const std::string& line) { app_log().append(line); });
  linux_shell::LinuxShell shell(main_loop);
  linux_tray::LinuxTray tray;
  auto facts = make_linux_system_facts();
  auto events = make_linux_event_source();

  AppParts parts = standin_parts();
  parts.report_words = &linux_report_words();
  parts.page_command = page_command_part();
  if (taps.page_call) {
    // The previous handler moves into the new one before being replaced. The tap must see the call
    // first, because the handler then takes it over by move.
    parts.page_command = [tap = std::move(taps.page_call), take = std::move(parts.page_command)](
                             App& app, PageCall call) {
      tap(call);
      take(app, std::move(call));
    };
  }
  parts.on_system_event = event_part();
  parts.on_second_launch = second_launch_part();
  wire_tray_parts(parts);
  wire_panel_parts(parts);

  Startup startup{
      .ports = {single_instance, *login_item, shell, tray, *facts, *events},
      .parts = std::move(parts),
      .config_folder = [&facts]() -> std::optional<std::filesystem::path> {
        if (auto folder = facts->settings_folder()) return std::filesystem::path(*folder);
        return std::nullopt;
      },
      .run_loop =
          [&main_loop, &taps](const Setup& setup) {
            // Capturing taps by reference works because this frame outlives the loop. Only
            // page_call was moved out above; set_up is still in place.
            if (!taps.set_up) return main_loop.run(setup);
            return main_loop.run([&]() -> std::expected<void, std::string> {
              auto done = setup();
              if (done) {
                // The tap runs only after a successful setup and only if the handle holds an app;
                // a failed setup is passed on unchanged.
                if (App* const* app = panel_app_handle().get(); app && *app) taps.set_up(**app);
              }
              return done;
            });
          },
      .args = std::move(args),
  };
  int code = run_app(std::move(startup));
#if defined(__SANITIZE_ADDRESS__)
  // The exit below skips the sanitizer's leak check at exit, so a sanitizer build runs it here.
  if (__lsan_do_recoverable_leak_check() != 0 && code == 0) code = 1;
#endif
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace skydrift
