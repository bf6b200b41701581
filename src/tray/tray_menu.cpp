/*
 * Builds the menu and carries out its events. The two sides meet only through the id strings, so
 * an id changed in one must change in the other. Hooks are optional: an empty one skips its own
 * step and the rest still run.
 */
#include "tray/tray_menu.hpp"

namespace skydrift {

namespace {
constexpr std::string_view kIconPrefix = "icon:";

void call(const std::function<void()>& hook) {
  if (hook) hook();
}
}  // namespace

std::vector<TrayMenuItem> tray_menu() {
  // The entry with an empty id and label is the separator.
  std::vector<TrayMenuItem> menu = {
      {"play", "Play now", true}, {"", "", true}, {"quit", "Quit", true}};
#if defined(SKYDRIFT_DIAGNOSTICS_MENU) && SKYDRIFT_DIAGNOSTICS_MENU
  menu.push_back({"", "", true});
  menu.push_back({"selftest", "Self-test", true});
  menu.push_back({"modecheck", "Mode check", true});
#endif
  return menu;
}

void handle_tray_menu(std::string_view id, const TrayMenuHooks& hooks) {
  if (id == "play") {
    call(hooks.hide_panel);
    if (hooks.play_now) hooks.play_now("tray menu");
  } else if (id == "quit") {
    if (hooks.exit) hooks.exit(0);
  } else if (id == "selftest") {
    // Without a hook that reports a running test, the test counts as not running and may start.
    if (!(hooks.self_test_running && hooks.self_test_running())) call(hooks.start_self_test);
  } else if (id == "modecheck") {
    if (!(hooks.mode_check_running && hooks.mode_check_running())) call(hooks.start_mode_check);
  } else if (id.starts_with(kIconPrefix)) {
    // "icon:mono" saves "mono".
    if (hooks.save_tray_icon) hooks.save_tray_icon(std::string(id.substr(kIconPrefix.size())));
    if (hooks.icon_items) {
      for (const auto& item : hooks.icon_items->items) {
        // Sets every item, not just the clicked one, so the earlier choice loses its check mark.
        // Ids are compared with the prefix included.
        if (item.set_checked) item.set_checked(item.id == id);
      }
    }
    call(hooks.refresh_icon);
  }
}

void handle_tray_click(
    const TrayClick& click,
    const std::function<void(std::optional<Rect> icon_rect, std::uint32_t time)>& open_panel) {
  // Acting on the release alone keeps the press of the same click from opening the panel too.
  if (click.button != TrayButton::left || click.state != TrayButtonState::up) return;
  if (open_panel) open_panel(click.icon_rect, click.time);
}

}  // namespace skydrift
