// windows.h first: the other system headers build on it.
// clang-format off
#include <windows.h>
// clang-format on

#include "windows_app.hpp"

#include <fmt/core.h>
#include <objbase.h>
#include <shellapi.h>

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
#include "platform/windows/common/wide.hpp"
#include "platform/windows/events/windows_event_source.hpp"
#include "platform/windows/facts/windows_system_facts.hpp"
#include "platform/windows/instance/windows_single_instance.hpp"
#include "platform/windows/login/windows_login_item.hpp"
#include "platform/windows/shell/main_loop.hpp"
#include "platform/windows/shell/windows_shell.hpp"
#include "platform/windows/tray/windows_tray.hpp"

namespace skydrift {

namespace {

[[noreturn]] void end_process(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

// The icon leaves the notification area with the loop (the tray object itself stays: the
// events thread may still refresh it, which then changes nothing).
void remove_tray_icon(const windows_tray::WindowsTray& tray) {
  if (tray.window() == 0) return;
  NOTIFYICONDATAW notify{};
  notify.cbSize = sizeof notify;
  notify.hWnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(tray.window()));
  notify.uID = windows_tray::kTrayIconId;
  ::Shell_NotifyIconW(NIM_DELETE, &notify);
}

}  // namespace

void run_windows_app(std::vector<std::string> args, WindowsAppTaps taps) {
  if (taps.log_line) app_log().set_tap(taps.log_line);
  // A second copy hands over and ends before anything of the app is read or written.
  win_instance::WindowsSingleInstance single_instance(
      [](const std::string& line) { app_log().append(line); });
  if (!single_instance.decide(args)) end_process(0);

  // The web windows' engine wants a single-threaded apartment on the thread of its windows.
  (void)::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  auto loop = win_shell::MainLoop::create();
  if (!loop) {
    fmt::print(stderr, "{}\n", loop.error());
    end_process(1);
  }
  win_shell::MainLoop& main_loop = **loop;

  auto login_item = win_login::make_windows_login_item(kLaunchArguments);
  win_shell::WindowsShell shell(
      main_loop,
      win_shell::make_web_windows(main_loop, [](std::string line) { app_log().append(line); }));
  windows_tray::WindowsTray tray;
  auto facts = make_windows_system_facts();
  auto events = win_events::make_windows_event_source();
  main_loop.on_loop_end([&tray] { remove_tray_icon(tray); });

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
        if (auto folder = facts->settings_folder()) {
          return std::filesystem::path(win::widen(*folder));
        }
        return std::nullopt;
      },
      .run_loop =
          [&main_loop, &taps](const Setup& setup) {
            if (!taps.set_up) return main_loop.run(setup);
            return main_loop.run([&]() -> std::expected<void, std::string> {
              auto done = setup();
              if (done) {
                if (App* const* app = panel_app_handle().get(); app && *app) taps.set_up(**app);
              }
              return done;
            });
          },
      .args = std::move(args),
  };
  end_process(run_app(std::move(startup)));
}

}  // namespace skydrift
