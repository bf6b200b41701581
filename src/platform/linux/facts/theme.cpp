#include "platform/linux/facts/theme.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "platform/linux/common/glib_ptr.hpp"
#include "platform/linux/facts/dbus.hpp"
#include "platform/linux/facts/xsettings.hpp"

namespace skydrift::linux_facts {

using linux_common::GCharPtr;
using linux_common::GErrorPtr;
using linux_common::GKeyFilePtr;
using linux_common::GVariantPtr;

namespace {

constexpr DBusTarget kPortalSettings{"org.freedesktop.portal.Desktop",
                                     "/org/freedesktop/portal/desktop",
                                     "org.freedesktop.portal.Settings"};

// The portal's answer: 1 prefers dark, 2 prefers light, 0 (no preference) or none defer to GTK.
ColourScheme portal_scheme() {
  auto reply = call(G_BUS_TYPE_SESSION, kPortalSettings, "ReadOne",
                    g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"), "(v)");
  GVariantPtr value;
  if (reply) {
    GVariant* inner = nullptr;
    g_variant_get(reply->get(), "(v)", &inner);
    value.reset(inner);
  } else {
    // Portals before ReadOne answer Read with the value wrapped twice.
    reply = call(G_BUS_TYPE_SESSION, kPortalSettings, "Read",
                 g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"), "(v)");
    if (!reply) return ColourScheme::Unknown;
    GVariant* inner = nullptr;
    g_variant_get(reply->get(), "(v)", &inner);
    value.reset(inner);
    while (value && g_variant_is_of_type(value.get(), G_VARIANT_TYPE_VARIANT)) {
      value.reset(g_variant_get_variant(value.get()));
    }
  }
  if (!value || !g_variant_is_of_type(value.get(), G_VARIANT_TYPE_UINT32)) {
    return ColourScheme::Unknown;
  }
  switch (g_variant_get_uint32(value.get())) {
    case 1:
      return ColourScheme::Dark;
    case 2:
      return ColourScheme::Light;
    default:
      return ColourScheme::Unknown;
  }
}

bool dark_theme_name(std::string_view name) {
  std::string lower(name);
  std::ranges::transform(lower, lower.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.ends_with("-dark") || lower.ends_with("_dark") || lower.ends_with(":dark") ||
         lower.find("-dark-") != std::string::npos;
}

// One settings.ini: prefer-dark wins; else the theme name tells; else nothing.
ColourScheme ini_scheme(std::string_view text) {
  GKeyFilePtr file(g_key_file_new());
  if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE, nullptr)) {
    return ColourScheme::Unknown;
  }
  GError* raw = nullptr;
  const gboolean prefer_dark =
      g_key_file_get_boolean(file.get(), "Settings", "gtk-application-prefer-dark-theme", &raw);
  GErrorPtr error(raw);
  if (!error && prefer_dark) return ColourScheme::Dark;
  GCharPtr name(g_key_file_get_string(file.get(), "Settings", "gtk-theme-name", nullptr));
  if (name && *name.get()) {
    return dark_theme_name(name.get()) ? ColourScheme::Dark : ColourScheme::Light;
  }
  return error ? ColourScheme::Unknown : ColourScheme::Light;  // prefer-dark said false
}

std::optional<std::string> read_file(const std::string& path) {
  gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) return std::nullopt;
  GCharPtr owned(contents);
  return std::string(contents, length);
}

std::optional<std::string> system_settings_ini() {
  for (const gchar* const* dir = g_get_system_config_dirs(); dir && *dir; ++dir) {
    if (auto text = read_file(std::string(*dir) + "/gtk-3.0/settings.ini")) return text;
  }
  return read_file("/etc/gtk-3.0/settings.ini");
}

}  // namespace

ColourScheme xsettings_scheme(const std::optional<XSettingsTheme>& published) {
  if (!published) return ColourScheme::Unknown;
  if (published->prefer_dark && *published->prefer_dark) return ColourScheme::Dark;
  if (published->theme_name && !published->theme_name->empty()) {
    return dark_theme_name(*published->theme_name) ? ColourScheme::Dark : ColourScheme::Light;
  }
  return published->prefer_dark ? ColourScheme::Light : ColourScheme::Unknown;
}

ColourScheme gtk_scheme(std::optional<std::string_view> gtk_theme_variable,
                        const std::optional<XSettingsTheme>& published,
                        std::optional<std::string_view> user_ini,
                        std::optional<std::string_view> system_ini) {
  if (gtk_theme_variable && !gtk_theme_variable->empty()) {
    return dark_theme_name(*gtk_theme_variable) ? ColourScheme::Dark : ColourScheme::Light;
  }
  if (auto scheme = xsettings_scheme(published); scheme != ColourScheme::Unknown) return scheme;
  for (const auto& ini : {user_ini, system_ini}) {
    if (!ini) continue;
    if (auto scheme = ini_scheme(*ini); scheme != ColourScheme::Unknown) return scheme;
  }
  return ColourScheme::Unknown;
}

bool prefers_light() {
  return portal_scheme() == ColourScheme::Light;
}

ColourScheme colour_scheme() {
  if (auto scheme = portal_scheme(); scheme != ColourScheme::Unknown) return scheme;
  const char* variable = std::getenv("GTK_THEME");
  const auto user = read_file(std::string(g_get_user_config_dir()) + "/gtk-3.0/settings.ini");
  const auto system = system_settings_ini();
  return gtk_scheme(variable ? std::optional<std::string_view>(variable) : std::nullopt,
                    xsettings_theme(), user ? std::optional<std::string_view>(*user) : std::nullopt,
                    system ? std::optional<std::string_view>(*system) : std::nullopt);
}

}  // namespace skydrift::linux_facts
