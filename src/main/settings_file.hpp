// The settings file's bytes on disk, one source file per system (settings_file_posix.cpp,
// settings_file_windows.cpp): the whole file read, and the durable replace of a save.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace skydrift {

// The whole file; nothing when it is absent, locked or not readable.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

// Writes the bytes to `temporary`, puts them on disk, then renames `temporary` over `target`,
// so `target` is the old document or the new one, whole, even after a power cut. The error
// names the step that failed and the system's reason.
std::expected<void, std::string> replace_durably(const std::filesystem::path& target,
                                                 const std::filesystem::path& temporary,
                                                 std::string_view bytes);

}  // namespace skydrift
