/*
 * Connects the tray to the rest of the app by filling the tray slots of AppParts with small
 * adapters. A menu choice goes to handle_tray_menu with a freshly built set of hooks, and a click
 * goes to handle_tray_click, which can open the panel through the app's own parts. The start-up
 * image and later refreshes both judge the taskbar theme through the same callback. The callbacks
 * keep a reference to the App, so it must outlive them.
 */
#include "main/tray_part.hpp"

#include <fmt/core.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "main/panel_part.hpp"
#include "main/settings_store.hpp"
#include "main/wiring.hpp"
#include "modes/mode_check.hpp"
#include "panel/panel.hpp"
#include "show/shows.hpp"
#include "skydrift/build_identity.hpp"
#include "tray/tray_icon.hpp"

namespace skydrift {

namespace {

// The process's one mode check, made at its first request.
ModeCheck& app_mode_check(App& app) {
  // Built once, even if two threads ask together, and bound to the app of that first call.
  // `report_words` is copied at that moment, so it has to be set in the parts before the first
  // request.
  static ModeCheck check(kBuildIdentity, [&app] {
    ModeCheckHooks hooks;
    SystemFacts& facts = app.ports().facts;
    hooks.windows_version_text = [&facts] { return facts.windows_version_text(); };
    hooks.desktop_folder = [&facts] { return facts.desktop_folder(); };
    hooks.temp_folder = [&facts] { return facts.temp_folder(); };
    hooks.open = [&facts](const std::string& path) { (void)facts.open_with_shell(path); };
    hooks.words = app.parts().report_words;
    return hooks;
  }());
  return check;
}

// Asks for the theme at each call, so a later refresh sees a changed taskbar.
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
    // Without a `Shows` in the managed state the self test counts as not running.
    const Shows* shows = app.state().try_get<Shows>();
    return shows && shows->selftest_running();
  };
  hooks.start_self_test = [&app] {
    if (Shows* shows = app.state().try_get<Shows>()) shows->start_self_test();
  };
  hooks.mode_check_running = [&app] { return app_mode_check(app).running(); };
  hooks.start_mode_check = [&app] { app_mode_check(app).start(); };
  hooks.save_tray_icon = [&app](std::string style) {
    if (Panel* panel = app.state().try_get<Panel>()) {
      // Capturing `style` by reference is fine: update_settings runs the change before it returns.
      update_settings(*panel, [&style](Settings& s) { s.tray_icon = style; });
    }
  };
  // Looked up now, while the hooks for `Shows` and `Panel` look theirs up when called.
  hooks.icon_items = app.state().try_get<IconItems>();
  hooks.refresh_icon = [&app] { refresh_app_tray_icon(app); };
  return hooks;
}

bool refresh_app_tray_icon(App& app) {
  static std::once_flag watch_slot;
  // The slot handler calls this function again; the once_flag keeps those calls from registering
  // further handlers.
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
