// Settings changes under the `Panel` lock and the page's `panel_set` keys.
#include "main/settings_store.hpp"

#include <nlohmann/json.hpp>

namespace skydrift {

// Returns a copy, so the caller can read it after the lock is gone while other threads change the
// record.
Settings settings_snapshot(const Panel& panel) {
  std::lock_guard lock(panel.mutex);
  return panel.settings;
}

// `change` runs with the mutex held, so it should touch only the record it is given:
// settings_snapshot or update_settings called from inside would lock the same mutex again.
void update_settings(Panel& panel, const std::function<void(Settings&)>& change) {
  std::lock_guard lock(panel.mutex);
  change(panel.settings);
  normalize(panel.settings);
  // Held across the save, so two saves never interleave and the file gets the latest record.
  (void)save_settings(panel.settings, panel.settings_path);
}

// The JSON library keeps signed and unsigned integers apart, so both are tested. 4294967321 (2^32
// + 25) gives 25; -5, 2.5 and "25" give 0, which normalize then raises to 1 minute.
std::uint32_t panel_number(const nlohmann::json& value) {
  if (value.is_number_unsigned()) {
    return static_cast<std::uint32_t>(value.get<std::uint64_t>() & 0xFFFF'FFFFu);
  }
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(value.get<std::int64_t>()) &
                                      0xFFFF'FFFFu);
  }
  return 0;
}

bool panel_flag(const nlohmann::json& value) {
  return value.is_boolean() && value.get<bool>();
}

void panel_set_settings(Panel& panel, std::string_view key, const nlohmann::json& value,
                        const PanelSetHooks& hooks) {
  const std::uint32_t number = panel_number(value);
  const bool flag = panel_flag(value);
  bool tell = true;
  if (key == "enabled") {
    update_settings(panel, [&](Settings& s) { s.enabled = flag; });
  } else if (key == "muted") {
    update_settings(panel, [&](Settings& s) { s.muted = flag; });
    if (hooks.set_show_muted) hooks.set_show_muted(flag);
    tell = false;
  } else if (key == "login") {
    update_settings(panel, [&](Settings& s) { s.open_at_login = flag; });
    if (hooks.set_login_item) hooks.set_login_item(flag);
    tell = false;
  } else if (key == "work") {
    update_settings(panel, [&](Settings& s) { s.pomodoro_work_minutes = number; });
  } else if (key == "break") {
    update_settings(panel, [&](Settings& s) { s.pomodoro_break_minutes = number; });
  } else if (key == "from") {
    update_settings(panel, [&](Settings& s) {
      s.random_from_minutes = number;
      // Moves the other end along: with 30 to 90 stored, a "from" of 120 gives 120 to 120.
      if (s.random_to_minutes < number) s.random_to_minutes = number;
    });
  } else if (key == "to") {
    update_settings(panel, [&](Settings& s) {
      s.random_to_minutes = number;
      // Lowers "from" before normalize sees the pair; otherwise a "to" of 20 against a "from" of
      // 30 would be pushed back up to 30.
      if (s.random_from_minutes > number) s.random_from_minutes = number;
    });
  } else if (key == "mode") {
    // Only a known mode is taken; the schedule is told all the same.
    if (value.is_string()) {
      const auto& text = value.get_ref<const std::string&>();
      if (text == "pomodoro" || text == "hourly" || text == "random") {
        update_settings(panel, [&](Settings& s) { s.mode = text; });
      }
    }
  } else {
    // Leaves before the schedule is told.
    return;
  }
  // Read back from `Panel` instead of using `number`, so the schedule gets the normalized values.
  // The lock is taken afresh, which works only because update_settings has released it.
  if (tell && hooks.tell_schedule) hooks.tell_schedule(settings_snapshot(panel));
}

}  // namespace skydrift
