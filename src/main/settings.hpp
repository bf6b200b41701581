// The settings record of "settings.json": its keys and defaults, the rules that bring it into
// range, the strict reader and the crash-safe writer.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace skydrift {

struct Settings {
  bool enabled = true;
  std::string mode = "pomodoro";
  bool muted = false;
  std::uint32_t pomodoro_work_minutes = 25;
  std::uint32_t pomodoro_break_minutes = 5;
  std::uint32_t random_from_minutes = 30;
  std::uint32_t random_to_minutes = 90;
  bool open_at_login = true;
  bool login_item_set_on_first_launch = false;
  bool first_run_panel_shown = false;
  std::string tray_icon = "mono";

  friend bool operator==(const Settings&, const Settings&) = default;
};

inline constexpr std::string_view kBundleIdentifier = "com.brightmoor.skydrift";

// "{config folder}/com.brightmoor.skydrift/settings.json".
std::filesystem::path settings_path_in(const std::filesystem::path& config_folder);
// The same folder, "settings.json.tmp".
std::filesystem::path temporary_settings_path(const std::filesystem::path& settings_path);

// Unknown mode -> "pomodoro"; minutes clamped (0 -> 1); the random "to" not below "from".
void normalize(Settings& settings);

// The strict reader: one JSON object with the exact keys; a missing key takes its default,
// other names are skipped. Anything else refuses the whole text (the error says why). The
// result is not normalized.
std::expected<Settings, std::string> parse_settings(std::string_view bytes);

// The file's document: the eleven keys in order, one per line, two-space indent, final LF.
std::string render_settings(const Settings& settings);

// Always normalized; the defaults when there is no path or the file is unreadable or unusable.
Settings load_settings(const std::optional<std::filesystem::path>& settings_path);

// Writes through "settings.json.tmp" (flushed to disk) and a rename, then flushes the folder.
// Any failure ends the save silently and leaves the previous file intact. The error text is
// for tests; the program drops it.
std::expected<void, std::string> save_settings(
    const Settings& settings, const std::optional<std::filesystem::path>& settings_path);

}  // namespace skydrift
