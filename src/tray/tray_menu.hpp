// The tray menu built at start-up and what its items and the icon's clicks do.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tray.hpp"

namespace skydrift {

// "Play now", a separator, "Quit"; a build with SKYDRIFT_DIAGNOSTICS_MENU adds a separator,
// "Self-test" and "Mode check".
std::vector<TrayMenuItem> tray_menu();

// An icon-choice check item of the menu ("icon:" and a style); none in the start-up menu.
struct IconItem {
  std::string id;
  std::function<void(bool checked)> set_checked;
};

// The managed record of the icon-choice items; registered only together with such items.
struct IconItems {
  std::vector<IconItem> items;
};

struct TrayMenuHooks {
  std::function<void()> hide_panel;
  std::function<void(std::string_view source)> play_now;  // request_play_now
  std::function<void(int code)> exit;
  std::function<bool()> self_test_running;
  std::function<void()> start_self_test;
  std::function<bool()> mode_check_running;
  std::function<void()> start_mode_check;
  std::function<void(std::string style)> save_tray_icon;  // the `TrayIcon` setting, saved
  IconItems* icon_items = nullptr;                        // none when not registered
  std::function<void()> refresh_icon;
};

// One menu event by the item's id; an unknown id does nothing.
void handle_tray_menu(std::string_view id, const TrayMenuHooks& hooks);

// A left button's release opens or closes the panel ("click") with the icon's rectangle;
// every other icon event is ignored.
void handle_tray_click(
    const TrayClick& click,
    const std::function<void(std::optional<Rect> icon_rect, std::uint32_t time)>& open_panel);

}  // namespace skydrift
