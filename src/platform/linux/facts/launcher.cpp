/*
 * Turns a path or URL into a URI and hands it to GIO's default handler, returning failures as
 * text.
 */
#include "platform/linux/facts/launcher.hpp"

#include <fmt/format.h>
#include <gio/gio.h>

#include "platform/linux/common/glib_ptr.hpp"

namespace skydrift::linux_facts {

using linux_common::error_text;
using linux_common::GCharPtr;
using linux_common::GErrorPtr;
using linux_common::GObjectPtr;

std::expected<void, std::string> open_with_default_handler(const std::string& path_or_url) {
  if (path_or_url.empty()) return std::unexpected("open: nothing to open");
  std::string uri;
  if (GCharPtr scheme(g_uri_parse_scheme(path_or_url.c_str())); scheme) {
    uri = path_or_url;
  } else {
    GObjectPtr<GFile> file(g_file_new_for_path(path_or_url.c_str()));
    GCharPtr file_uri(g_file_get_uri(file.get()));
    if (!file_uri) return std::unexpected(fmt::format("open {}: not a path", path_or_url));
    uri = file_uri.get();
  }
  GError* raw = nullptr;
  const gboolean launched = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &raw);
  // The smart pointer takes the error over at once, so both the failure return and the normal one
  // free it.
  GErrorPtr error(raw);
  if (!launched) return std::unexpected(fmt::format("open {}: {}", uri, error_text(error)));
  return {};
}

}  // namespace skydrift::linux_facts
