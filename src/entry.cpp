// The process entry: the Linux platform objects, then the app's start-up and its loop.
#include <fmt/core.h>
#include <glib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "main/standins.hpp"
#include "main/startup.hpp"
#include "platform/linux/shell/main_loop.hpp"

int main(int argc, char** argv) {
  using namespace skydrift;
  // Handed to a running copy as they are; the app itself never reads them.
  std::vector<std::string> args(argv, argv + argc);

  auto loop = linux_shell::MainLoop::create();
  if (!loop) {
    fmt::print(stderr, "{}\n", loop.error());
    return 1;
  }
  linux_shell::MainLoop& main_loop = **loop;

  std::optional<std::string> config_folder;
  if (const char* folder = g_get_user_config_dir(); folder != nullptr && *folder != '\0') {
    config_folder = folder;
  }

  StandinSingleInstance single_instance;
  StandinLoginItem login_item;
  StandinShell shell({
      .post = [&main_loop](std::function<void()> work) { main_loop.post(std::move(work)); },
      .is_main_thread = [&main_loop] { return main_loop.is_main_thread(); },
      .exit = [&main_loop](int code) { main_loop.request_exit(code); },
  });
  StandinTray tray;
  StandinSystemFacts facts(config_folder);
  StandinEventSource events;

  Startup startup{
      .ports = {single_instance, login_item, shell, tray, facts, events},
      .parts = standin_parts(),
      .config_folder = [&facts]() -> std::optional<std::filesystem::path> {
        if (auto folder = facts.settings_folder()) return std::filesystem::path(*folder);
        return std::nullopt;
      },
      .run_loop = [&main_loop](Setup setup) { return main_loop.run(std::move(setup)); },
      .args = std::move(args),
  };
  return run_app(std::move(startup));
}
