// The desktop's colour scheme: the settings portal's org.freedesktop.appearance color-scheme,
// else GTK's settings (GTK_THEME, then what the XSETTINGS manager publishes, then
// gtk-application-prefer-dark-theme and gtk-theme-name of the settings.ini files GTK reads).
//
// A theme's name tells the apps' scheme only: panels are dark on many desktops whatever the GTK
// theme, so only a stated preference for light (the portal's) makes the taskbar light.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/facts/xsettings.hpp"

namespace skydrift::linux_facts {

enum class ColourScheme { Unknown, Light, Dark };

ColourScheme colour_scheme();

// Whether the desktop states a preference for light (the portal's color-scheme 2).
bool prefers_light();

// The scheme GTK's settings give: a GTK_THEME value ("Name" or "Name:dark"), then the XSETTINGS
// manager's prefer-dark and theme name, then the settings.ini text of the user's config folder,
// then those of the system's. Exposed for tests.
ColourScheme gtk_scheme(std::optional<std::string_view> gtk_theme_variable,
                        const std::optional<XSettingsTheme>& published,
                        std::optional<std::string_view> user_ini,
                        std::optional<std::string_view> system_ini);

}  // namespace skydrift::linux_facts
