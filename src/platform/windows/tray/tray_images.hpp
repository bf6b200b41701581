// The tray images built into the program ("mono-dark-16", "tight-48", ...), as PNG bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace skydrift::windows_tray {

struct BuiltInImage {
  std::string_view name;
  std::span<const std::uint8_t> png;
};

std::span<const BuiltInImage> built_in_images();  // sorted by name
std::optional<std::span<const std::uint8_t>> built_in_image(std::string_view name);

}  // namespace skydrift::windows_tray
