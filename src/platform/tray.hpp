// Tray: the icon in the notification area with its menu.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.hpp"

namespace skydrift {

struct TrayMenuItem {
  std::string id;  // empty for a separator
  std::string text;
  bool enabled = true;
};

struct TrayImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // rows top-down
};

enum class TrayButton { left, right, middle };
enum class TrayButtonState { down, up };

struct TrayClick {
  TrayButton button = TrayButton::left;
  TrayButtonState state = TrayButtonState::up;
  Point position;
  std::optional<Rect> icon_rect;
};

struct TraySpec {
  std::string id;
  std::string tooltip;
  TrayImage image;
  std::vector<TrayMenuItem> menu;
  std::function<void(const std::string& item_id)> on_menu;
  std::function<void(const TrayClick&)> on_click;
};

class Tray {
 public:
  virtual ~Tray() = default;
  virtual std::expected<void, std::string> build(TraySpec spec) = 0;
  virtual void set_image(const TrayImage& image) = 0;
  virtual std::optional<Rect> rect() const = 0;
  // The taskbar's scale for the icon: the desktop scale and the dock's height.
  virtual double scale_factor() const = 0;
};

}  // namespace skydrift
