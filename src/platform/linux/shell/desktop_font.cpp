#include "platform/linux/shell/desktop_font.hpp"

#include <gtk/gtk.h>
#include <pango/pango.h>

#include <memory>

#include "platform/linux/common/glib_ptr.hpp"

namespace skydrift::linux_shell {

namespace {

// One family as a CSS string: quotes and backslashes escaped, control characters dropped, so
// that no name can end the declaration.
std::string css_string(std::string_view family) {
  std::string quoted = "\"";
  for (const char c : family) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) continue;
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + '"';
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::string desktop_font_families() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return {};
  gchar* name = nullptr;
  g_object_get(settings, "gtk-font-name", &name, nullptr);
  const linux_common::GCharPtr owned(name);
  if (!name) return {};
  const std::unique_ptr<PangoFontDescription, linux_common::Releaser<pango_font_description_free>>
      description(pango_font_description_from_string(name));
  const char* families =
      description ? pango_font_description_get_family(description.get()) : nullptr;
  return families ? std::string(families) : std::string();
}

std::string desktop_font_sheet(std::string_view families) {
  std::string list;
  while (!families.empty()) {
    const auto comma = families.find(',');
    const std::string_view family = trimmed(families.substr(0, comma));
    if (!family.empty()) list += css_string(family) + ", ";
    if (comma == std::string_view::npos) break;
    families.remove_prefix(comma + 1);
  }
  if (list.empty()) return {};
  return ":root { --desktop-font: " + list + "sans-serif; }";
}

void add_desktop_font(WebKitUserContentManager* content) {
  const std::string sheet = desktop_font_sheet(desktop_font_families());
  if (sheet.empty()) return;
  WebKitUserStyleSheet* style =
      webkit_user_style_sheet_new(sheet.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                  WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
  webkit_user_content_manager_add_style_sheet(content, style);
  webkit_user_style_sheet_unref(style);
}

}  // namespace skydrift::linux_shell
