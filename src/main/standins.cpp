// What the stand-ins answer, and the one line each writes.
#include "main/standins.hpp"

#include <memory>
#include <skydrift/schedule/driver.hpp>

#include "modes/app_log.hpp"
#include "show/play_now.hpp"
#include "show/shows.hpp"

namespace skydrift {

namespace {
const std::string kNotBuilt = "not built yet";
}  // namespace

void SayOnce::operator()() {
  std::call_once(once_, [this] { app_log().append(line_); });
}

bool StandinSingleInstance::become_running_copy(
    const std::vector<std::string>&, std::function<void(std::vector<std::string>, std::string)>) {
  say_();
  return true;
}

std::expected<void, std::string> StandinLoginItem::enable() {
  say_();
  return std::unexpected(kNotBuilt);
}
std::expected<void, std::string> StandinLoginItem::disable() {
  say_();
  return std::unexpected(kNotBuilt);
}
std::expected<bool, std::string> StandinLoginItem::is_enabled() {
  say_();
  return std::unexpected(kNotBuilt);
}

AppParts standin_parts() {
  AppParts parts;
  auto page_commands = std::make_shared<SayOnce>("page commands: not built yet");
  parts.page_command = [page_commands](App&, PageCall call) {
    (*page_commands)();
    if (call.reply) call.reply(std::unexpected(std::string("page commands: not built yet")));
  };
  parts.on_tray_menu = [](App& app, const std::string& id) {
    if (id == "quit") {
      app.ports().shell.exit(0);
    } else if (id == "play") {
      if (Shows* shows = app.state().try_get<Shows>()) {
        PlayNowHooks hooks;
        hooks.log = [](std::string line) { app_log().append(std::move(line)); };
        hooks.played_now = [] {
          if (const auto* slot = driver().get(); slot && *slot) (*slot)->played_now();
        };
        request_play_now(*shows, hooks, "tray menu");
      }
    }
  };
  auto tray_icon = std::make_shared<SayOnce>("tray icon: not built yet (no icon chosen)");
  parts.refresh_tray_icon = [tray_icon](App&) {
    (*tray_icon)();
    return false;
  };
  auto panel = std::make_shared<SayOnce>("panel: not built yet (it does not open)");
  parts.open_panel = [panel](App&, std::string, std::optional<Rect>) { (*panel)(); };
  parts.push_panel_state = [](App&) {};  // nothing is shown that could be redrawn
  auto events = std::make_shared<SayOnce>("events handler: not built yet (events are ignored)");
  parts.on_system_event = [events](App&, SystemEvent) { (*events)(); };
  return parts;
}

}  // namespace skydrift
