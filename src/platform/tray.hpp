// Tray: the icon in the notification area with its menu, the taskbar's scale for choosing the
// icon's size, and the built-in tray images with their decoder.
//
// Threads: build runs on the main thread; click and menu events arrive on it. set_image and
// the queries may be called from any thread (the refresh also runs on the events thread).
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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
  std::vector<std::uint8_t> rgba;  // rows top-down, not premultiplied
  // The same picture at the other sizes there are, for a host that picks the size itself;
  // may be empty.
  std::vector<TrayImage> other_sizes;
};

enum class TrayButton { left, right, middle };
enum class TrayButtonState { down, up };

struct TrayClick {
  TrayButton button = TrayButton::left;
  TrayButtonState state = TrayButtonState::up;
  Point position;                 // the pointer, physical pixels
  std::optional<Rect> icon_rect;  // the icon's rectangle, physical pixels, when known
  // The X server time of the click, for the window it opens to be let to the front; 0 when
  // unknown.
  std::uint32_t time = 0;
};

struct TraySpec {
  std::string id;
  std::string tooltip;
  TrayImage image;
  std::vector<TrayMenuItem> menu;  // opens on the right button only
  std::function<void(const std::string& item_id)> on_menu;
  std::function<void(const TrayClick&)> on_click;
};

// What the taskbar tells about the icon's size.
struct TaskbarScale {
  bool taskbar_found = false;  // a taskbar (the dock) exists
  double taskbar_scale = 0;    // its scale factor; 0 when unknown
  double system_scale = 1.0;   // the desktop's scale factor
  // The slot the notification area gives the icon, physical pixels; 0 when it does not say.
  std::uint32_t slot_metric = 0;
  std::uint32_t taskbar_height = 0;  // physical pixels; 0 without a taskbar
};

class Tray {
 public:
  virtual ~Tray() = default;
  virtual std::expected<void, std::string> build(TraySpec spec) = 0;
  // Replaces the image of the icon made by build; nothing before it.
  virtual void set_image(const TrayImage& image) = 0;
  virtual std::optional<Rect> rect() const = 0;
  // The desktop's scale factor.
  virtual double scale_factor() const = 0;

  // Whether the icon with this id exists (made by build).
  virtual bool has_icon(std::string_view id) const {
    (void)id;
    return false;
  }
  virtual TaskbarScale taskbar_scale() const {
    TaskbarScale scale;
    scale.system_scale = scale_factor();
    return scale;
  }
  // Called on the main thread when the notification area gives the icon another slot size.
  // NOLINTNEXTLINE(performance-unnecessary-value-param): taken by value for the overrides
  virtual void on_slot_changed(std::function<void()> handler) { (void)handler; }
  // A built-in tray image by its name ("mono-dark-16"); none when there is no such image.
  virtual std::optional<std::vector<std::uint8_t>> icon_png(std::string_view name) const {
    (void)name;
    return std::nullopt;
  }
  virtual std::expected<TrayImage, std::string> decode_png(
      std::span<const std::uint8_t> png) const {
    (void)png;
    return std::unexpected(std::string("no PNG decoder"));
  }
};

}  // namespace skydrift
