#include "main/tray_part.hpp"

#include <fmt/core.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "main/panel_part.hpp"
#include "main/settings_store.hpp"
#include "main/wiring.hpp"
#include "panel/panel.hpp"
#include "show/shows.hpp"
#include "tray/tray_icon.hpp"

namespace skydrift {

namespace {

// Until the mode check exists: one line, the first time it is asked for.
void mode_check_standin() {
  static std::once_flag once;
  std::call_once(once, [] { log_line("mode check: not built yet"); });
}

std::function<bool()> taskbar_light_of(App& app) {
  return [&app] { return app.ports().facts.taskbar_theme_light(); };
}

}  // namespace

TrayMenuHooks tray_menu_hooks(App& app) {
  TrayMenuHooks hooks;
  hooks.hide_panel = [&app] {
    if (PanelWindow* panel_window = app_panel_window(app)) panel_window->hide_panel();
  };
  hooks.play_now = [&app](std::string_view source) { app_play_now(app, source); };
  hooks.exit = [&app](int code) { app.ports().shell.exit(code); };
  hooks.self_test_running = [&app] {
    const Shows* shows = app.state().try_get<Shows>();
    return shows && shows->selftest_running();
  };
  hooks.start_self_test = [&app] {
    if (Shows* shows = app.state().try_get<Shows>()) shows->start_self_test();
  };
  hooks.mode_check_running = [] { return false; };
  hooks.start_mode_check = mode_check_standin;
  hooks.save_tray_icon = [&app](std::string style) {
    if (Panel* panel = app.state().try_get<Panel>()) {
      update_settings(*panel, [&style](Settings& s) { s.tray_icon = style; });
    }
  };
  hooks.icon_items = app.state().try_get<IconItems>();
  hooks.refresh_icon = [&app] { refresh_app_tray_icon(app); };
  return hooks;
}

bool refresh_app_tray_icon(App& app) {
  static std::once_flag watch_slot;
  std::call_once(watch_slot, [&app] {
    app.ports().tray.on_slot_changed([&app] { refresh_app_tray_icon(app); });
  });
  return refresh_tray_icon(app.ports().tray, taskbar_light_of(app), log_line);
}

void wire_tray_parts(AppParts& parts) {
  parts.tray_image = [](App& app) {
    const Tray& tray = app.ports().tray;
    auto image = tray_icon_image(tray, choose_tray_icon(tray, taskbar_light_of(app)));
    if (!image) {
      // A built-in image that does not decode is a broken build.
      fmt::print(stderr, "{}\n", image.error());
      std::exit(1);
    }
    return std::move(*image);
  };
  parts.on_tray_menu = [](App& app, const std::string& id) {
    handle_tray_menu(id, tray_menu_hooks(app));
  };
  parts.on_tray_click = [](App& app, const TrayClick& click) {
    handle_tray_click(click, [&app](std::optional<Rect> rect, std::uint32_t time) {
      if (app.parts().open_panel) app.parts().open_panel(app, "click", rect, time);
    });
  };
  parts.refresh_tray_icon = [](App& app) { return refresh_app_tray_icon(app); };
}

}  // namespace skydrift
