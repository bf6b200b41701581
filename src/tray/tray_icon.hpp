// The tray icon's image: the slot and DPI of the taskbar, the choice of the built-in image by
// size and theme (`choose_tray_icon`), and the refresh that applies a changed choice once
// (`refresh_tray_icon`), remembered as the icon text.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tray.hpp"

namespace skydrift {

inline constexpr std::string_view kTrayIconId = "skydrift";
inline constexpr std::string_view kTrayTooltip = "Skydrift";
// The style in use; the `TrayIcon` setting is stored but never changes it.
inline constexpr std::string_view kTrayIconStyle = "mono";
// The image used for a name that is not built in.
inline constexpr std::string_view kFallbackTrayImage = "tight-16";

// The description of an icon style as the self-test prints it; empty for other styles.
std::string_view tray_style_description(std::string_view style);

struct SlotAndDpi {
  std::uint32_t slot = 0;
  std::uint32_t dpi = 0;
  friend bool operator==(const SlotAndDpi&, const SlotAndDpi&) = default;
};

// The taskbar's DPI (the system's without a taskbar or without its scale), and the slot the
// notification area gives, else the small-icon size at that DPI.
SlotAndDpi tray_slot_and_dpi(const TaskbarScale& scale);
// The smallest image size not below the slot; 48 above it.
std::uint32_t tray_icon_size(std::uint32_t slot);
// "mono-light-{size}" / "mono-dark-{size}" for the monochrome style, "{style}-{size}" else.
std::string tray_icon_name(std::string_view style, bool light_taskbar, std::uint32_t size);

struct TrayIconChoice {
  std::string name;
  std::vector<std::uint8_t> png;  // the built-in image (that of kFallbackTrayImage for others)
  std::string style;
  std::uint32_t slot = 0;
  std::uint32_t dpi = 0;
  bool light_taskbar = false;
};

// Reads the taskbar's scale and images from `tray` and the theme from `taskbar_theme_light`
// (a dark taskbar when it is empty).
TrayIconChoice choose_tray_icon(const Tray& tray, const std::function<bool()>& taskbar_theme_light,
                                std::string_view style = kTrayIconStyle);

// "{name} for a {slot} px slot at {dpi} dpi, {light|dark} taskbar"
std::string tray_icon_text(const TrayIconChoice& choice);

// The choice's image decoded, with the other sizes of its style and theme; the error
// "tray icon PNG" when the chosen image cannot be decoded.
std::expected<TrayImage, std::string> tray_icon_image(const Tray& tray,
                                                      const TrayIconChoice& choice);

// The last text applied to the icon, under a mutex of its own; empty at start.
class TrayIconText {
 public:
  std::string last() const;

 private:
  friend bool refresh_tray_icon(Tray&, const std::function<bool()>&,
                                const std::function<void(std::string)>&, TrayIconText&);
  mutable std::mutex mutex_;
  std::string text_;
};

// The process's icon text.
TrayIconText& tray_icon_text_state();

// When the choice's text differs from the last applied one: stores it, sets the image of the
// icon "skydrift" (a missing icon or an image that does not decode keeps the old one), logs
// "tray icon: {text}" and returns true. Otherwise nothing, and false. Concurrent calls apply
// a change once.
bool refresh_tray_icon(Tray& tray, const std::function<bool()>& taskbar_theme_light,
                       const std::function<void(std::string)>& log,
                       TrayIconText& state = tray_icon_text_state());

}  // namespace skydrift
