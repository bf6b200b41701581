/*
 * Joins the panel window to the rest of the app. app_panel_window finds or makes the PanelWindow
 * in the app's state, and the page commands, the open request and the state push all ask it anew
 * on each call. While there is no window, those paths do nothing or answer an empty object. Calls
 * in the other direction, from the window to the driver, Shows, the login item, the tray and the
 * shell, go through the hooks built here.
 */
#include "main/panel_part.hpp"

#include <skydrift/schedule/driver.hpp>

#include "main/wiring.hpp"
#include "show/shows.hpp"
#include "show/web_window_clock.hpp"

namespace skydrift {

namespace {

// Null both while the slot has not been set and when it holds no driver. The hooks ask on each
// call, so a driver that starts after the window was made is still found.
schedule::Driver* running_driver() {
  const auto* slot = driver().get();
  return slot && *slot ? slot->get() : nullptr;
}

PanelHooks panel_hooks(App& app) {
  PanelHooks hooks;
  hooks.log = log_line;
  hooks.refuse_on_main_thread = refuse_on_main_thread;
  hooks.show_window_being_made = [&app] {
    const Shows* shows = app.state().try_get<Shows>();
    return shows != nullptr && shows->window_being_made();
  };
  hooks.pomodoro_view = []() -> std::optional<schedule::PomodoroView> {
    if (schedule::Driver* d = running_driver()) return d->pomodoro_view();
    return std::nullopt;
  };
  hooks.driver_action = [](std::string_view name) {
    if (schedule::Driver* d = running_driver()) d->action(name);
  };
  // A login item that cannot be queried counts as not enabled.
  hooks.login_enabled = [&app] { return app.ports().login_item.is_enabled().value_or(false); };
  hooks.play_now = [&app] { app_play_now(app, "panel"); };
  hooks.exit = [&app](int code) { app.ports().shell.exit(code); };
  hooks.tray_icon_rect = [&app] { return app.ports().tray.rect(); };
  hooks.web_window_gone = note_web_window_gone;
  return hooks;
}

class AppPanelCommands final : public PanelCommands {
 public:
  explicit AppPanelCommands(App& app) : app_(app) {}
  void hello(const std::string& window_label, const nlohmann::json& fonts) override {
    if (PanelWindow* w = app_panel_window(app_)) w->hello(window_label, fonts);
  }
  void ready(std::uint64_t seq) override {
    if (PanelWindow* w = app_panel_window(app_)) w->ready(seq);
  }
  void painted(std::uint64_t seq, const nlohmann::json& layout) override {
    if (PanelWindow* w = app_panel_window(app_)) w->painted(seq, layout);
  }
  nlohmann::json action(const std::string& name) override {
    PanelWindow* w = app_panel_window(app_);
    return w ? w->action(name) : nlohmann::json::object();
  }
  nlohmann::json state() override {
    PanelWindow* w = app_panel_window(app_);
    return w ? w->panel_state() : nlohmann::json::object();
  }
  void bye(const std::string& window_label) override {
    if (PanelWindow* w = app_panel_window(app_)) w->bye(window_label);
  }

 private:
  App& app_;
};

}  // namespace

PanelWindow* app_panel_window(App& app) {
  if (auto* made = app.state().try_get<PanelWindow>()) return made;
  // Two threads can both miss the first lookup. The later one waits here, and the repeated lookup
  // under the lock gives it the window the earlier one made instead of building a second.
  static std::mutex making;
  std::lock_guard lock(making);
  if (auto* made = app.state().try_get<PanelWindow>()) return made;
  Panel* panel = app.state().try_get<Panel>();
  if (panel == nullptr) return nullptr;
  auto window =
      std::make_shared<PanelWindow>(*panel, app.ports().shell, app.ports().facts, panel_hooks(app));
  PanelWindow* raw = window.get();
  if (!app.state().manage(std::move(window))) return nullptr;
  // Registered only after the state has accepted the window, because the callback keeps a bare
  // pointer and relies on the state to keep the window alive.
  app.ports().shell.on_focus_lost([raw](const std::string& label) { raw->focus_lost(label); });
  return raw;
}

std::unique_ptr<PanelCommands> app_panel_commands(App& app) {
  return std::make_unique<AppPanelCommands>(app);
}

void wire_panel_parts(AppParts& parts) {
  parts.open_panel = [](App& app, std::string reason, std::optional<Rect> icon_rect,
                        std::uint32_t user_time) {
    if (PanelWindow* w = app_panel_window(app)) {
      w->open_panel(icon_rect, std::move(reason), user_time);
    }
  };
  parts.push_panel_state = [](App& app) {
    if (PanelWindow* w = app_panel_window(app)) w->push_panel_state();
  };
}

}  // namespace skydrift
