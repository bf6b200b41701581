// A scriptable Tray for the tray's logic: a given taskbar scale, built-in "PNGs" that are the
// image names' bytes, and a count of the images set.
#pragma once

#include <atomic>
#include <mutex>
#include <set>
#include <string>

#include "platform/tray.hpp"

namespace skydrift::testing {

class FakeTray : public Tray {
 public:
  std::expected<void, std::string> build(TraySpec given) override {
    built = true;
    spec = std::move(given);
    return {};
  }
  void set_image(const TrayImage& image) override {
    std::lock_guard lock(mutex);
    ++images_set;
    last_image = image;
  }
  std::optional<Rect> rect() const override { return std::nullopt; }
  double scale_factor() const override { return scale.system_scale; }
  bool has_icon(std::string_view id) const override { return built && id == "skydrift"; }
  TaskbarScale taskbar_scale() const override {
    std::lock_guard lock(mutex);
    return scale;
  }
  std::optional<std::vector<std::uint8_t>> icon_png(std::string_view name) const override {
    if (!names.contains(std::string(name))) return std::nullopt;
    return std::vector<std::uint8_t>(name.begin(), name.end());
  }
  // The "PNG" decodes to a 1x1 image whose red byte is its length; "broken" never decodes.
  std::expected<TrayImage, std::string> decode_png(
      std::span<const std::uint8_t> png) const override {
    if (png.empty() || std::string(png.begin(), png.end()) == "broken") {
      return std::unexpected(std::string("bad PNG"));
    }
    return TrayImage{1, 1, {static_cast<std::uint8_t>(png.size()), 0, 0, 255}, {}};
  }

  void set_scale(TaskbarScale value) {
    std::lock_guard lock(mutex);
    scale = value;
  }

  mutable std::mutex mutex;
  TaskbarScale scale;
  std::set<std::string> names;
  bool built = false;
  TraySpec spec;
  int images_set = 0;
  TrayImage last_image;
};

// Every name of the 30 built-in images.
inline std::set<std::string> builtin_names() {
  std::set<std::string> names;
  for (int size : {16, 20, 24, 32, 40, 48}) {
    for (const char* style : {"tight", "tall", "plate", "mono-dark", "mono-light"}) {
      names.insert(std::string(style) + "-" + std::to_string(size));
    }
  }
  return names;
}

}  // namespace skydrift::testing
