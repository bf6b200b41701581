// The settings record inside `Panel`: copies taken under the lock, changes normalized and
// saved under it, and the settings half of the page command `panel_set`.
#pragma once

#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "main/settings.hpp"
#include "panel/panel.hpp"

namespace skydrift {

Settings settings_snapshot(const Panel& panel);

// Under the `Panel` lock: applies `change`, normalizes, saves, and only then unlocks. A save
// that fails keeps the new values in memory; the next save tries again.
void update_settings(Panel& panel, const std::function<void(Settings&)>& change);

// What `panel_set` does beside the settings, filled in by start-up. Each runs after the save
// with the `Panel` lock released; an empty one is skipped.
struct PanelSetHooks {
  // A fresh snapshot for the schedule driver ("enabled", "mode", "work", "break", "from",
  // "to"); the hook does nothing while the driver is absent.
  std::function<void(const Settings&)> tell_schedule;
  // "muted": the current show's page changes its sound.
  std::function<void(bool muted)> set_show_muted;
  // "login": enable (true) or remove (false) the login item; errors are the hook's to drop.
  std::function<void(bool open_at_login)> set_login_item;
};

// A page value as minutes: a JSON integer of 0 or more cut to its low 32 bits, else 0.
std::uint32_t panel_number(const nlohmann::json& value);
// A page value as a switch: true only for JSON true.
bool panel_flag(const nlohmann::json& value);

// Applies one `panel_set` to the settings; unknown keys and refused modes change and save
// nothing. The reply (the panel state) is the caller's.
void panel_set_settings(Panel& panel, std::string_view key, const nlohmann::json& value,
                        const PanelSetHooks& hooks);

}  // namespace skydrift
