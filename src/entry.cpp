// The process entry: the Linux platform objects, then the app's start-up and its loop.
#include <fmt/core.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "main/command_line.hpp"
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
#include "skydrift/build_identity.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

int main(int argc, char** argv) {
  using namespace skydrift;
  // Handed to a running copy as they are; beyond --version and --help the app never reads them.
  std::vector<std::string> args(argv, argv + argc);
  // --version and --help are answered before the display or a running copy is touched.
  if (auto answer = answer_without_starting(args, kBuildIdentity)) {
    fmt::print("{}", *answer);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }

  auto loop = linux_shell::MainLoop::create();
  if (!loop) {
    fmt::print(stderr, "{}\n", loop.error());
    return 1;
  }
  linux_shell::MainLoop& main_loop = **loop;

  linux_instance::LinuxSingleInstance single_instance(
      linux_instance::instance_folder(), [](const std::string& line) { app_log().append(line); });
  auto login_item = linux_login::make_linux_login_item(kLaunchArguments);
  linux_shell::LinuxShell shell(main_loop);
  linux_tray::LinuxTray tray;
  auto facts = make_linux_system_facts();
  auto events = make_linux_event_source();

  AppParts parts = standin_parts();
  parts.page_command = page_command_part();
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
      .run_loop = [&main_loop](const Setup& setup) { return main_loop.run(setup); },
      .args = std::move(args),
  };
  int code = run_app(std::move(startup));
  // Nothing of the app's own is cleaned up at exit: the timer and events threads and a show's
  // workers end with the process instead of racing the static destructors.
#if defined(__SANITIZE_ADDRESS__)
  // The exit below skips the sanitizer's leak check at exit, so a sanitizer build runs it here.
  if (__lsan_do_recoverable_leak_check() != 0 && code == 0) code = 1;
#endif
  std::fflush(nullptr);
  std::_Exit(code);
}
