// Panel: the managed panel state. It holds the settings record and its file path; one mutex
// guards all of it and is held across a settings save.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>

#include "main/settings.hpp"

namespace skydrift {

struct Panel {
  Panel(Settings loaded, std::optional<std::filesystem::path> path)
      : settings(std::move(loaded)), settings_path(std::move(path)) {}

  // Guards every field below. Lock order: the driver's lock, then this, then `Shows`.
  mutable std::mutex mutex;
  Settings settings;
  std::optional<std::filesystem::path> settings_path;  // absent: nothing is read or written
};

}  // namespace skydrift
