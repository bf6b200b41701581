/*
 * Wraps GLib's folder lookups and the system's processor count, copying GLib's strings, which stay
 * GLib's to free.
 */
#include "platform/linux/facts/folders.hpp"

#include <glib.h>
#include <unistd.h>

#include <thread>

namespace skydrift::linux_facts {

namespace {

std::optional<std::string> text_or_none(const gchar* text) {
  if (!text || !*text) return std::nullopt;
  return std::string(text);
}

}  // namespace

std::optional<std::string> settings_folder() {
  return text_or_none(g_get_user_config_dir());
}

std::optional<std::string> desktop_folder() {
  // GLib returns null when no desktop folder is configured, which becomes no value.
  return text_or_none(g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP));
}

std::string temp_folder() {
  return g_get_tmp_dir();
}

std::uint32_t processor_count() {
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  if (online > 0) return static_cast<std::uint32_t>(online);
  // hardware_concurrency may return 0 when unknown, so the result is at least 1.
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace skydrift::linux_facts
