// The theme as an XSETTINGS manager (a settings daemon) publishes it: the _XSETTINGS_SETTINGS
// property of the owner of _XSETTINGS_S{screen}, read and decoded here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace skydrift::linux_facts {

struct XSettingsTheme {
  std::optional<std::string> theme_name;  // Net/ThemeName
  std::optional<bool> prefer_dark;        // Gtk/ApplicationPreferDarkTheme
};

// Decodes the property's bytes (either byte order); none when they are not a whole, valid
// list of settings.
std::optional<XSettingsTheme> parse_xsettings(std::span<const std::uint8_t> data);

// The current manager's theme; none without a manager or a readable property.
std::optional<XSettingsTheme> xsettings_theme();

}  // namespace skydrift::linux_facts
