// The folders and the processor count: the user's config folder, the desktop folder, the
// temporary folder (GLib's answers) and the online processors.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace skydrift::linux_facts {

std::optional<std::string> settings_folder();
std::optional<std::string> desktop_folder();
std::string temp_folder();
std::uint32_t processor_count();

}  // namespace skydrift::linux_facts
