// What the shell tells and does: the user notification state, opening a path or URL with its
// default handler, and the known folders (roaming application data, Desktop, temporary).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace skydrift::windows_facts {

std::expected<std::uint32_t, std::string> notification_state();
std::expected<void, std::string> open_with_shell(const std::string& path_or_url);
std::optional<std::string> settings_folder();
std::optional<std::string> desktop_folder();
std::string temp_folder();

}  // namespace skydrift::windows_facts
