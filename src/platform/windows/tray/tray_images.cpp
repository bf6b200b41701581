/*
 * Finds a built-in tray picture by exact name with a linear scan; an unknown name gives nullopt.
 */
#include "platform/windows/tray/tray_images.hpp"

namespace skydrift::windows_tray {

std::optional<std::span<const std::uint8_t>> built_in_image(std::string_view name) {
  for (const auto& image : built_in_images()) {
    if (image.name == name) return image.png;
  }
  return std::nullopt;
}

}  // namespace skydrift::windows_tray
