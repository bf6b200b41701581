// The desktop's colour scheme: the settings portal's org.freedesktop.appearance color-scheme,
// else GTK's settings (GTK_THEME, then gtk-application-prefer-dark-theme and gtk-theme-name of
// the settings.ini files GTK reads).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace skydrift::linux_facts {

enum class ColourScheme { Unknown, Light, Dark };

ColourScheme colour_scheme();

// The scheme GTK's settings give: a GTK_THEME value ("Name" or "Name:dark"), then the
// settings.ini text of the user's config folder, then those of the system's. Exposed for tests.
ColourScheme gtk_scheme(std::optional<std::string_view> gtk_theme_variable,
                        std::optional<std::string_view> user_ini,
                        std::optional<std::string_view> system_ini);

}  // namespace skydrift::linux_facts
