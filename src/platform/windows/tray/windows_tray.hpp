// WindowsTray: the Tray port on Windows. A Shell_NotifyIconW icon (NOTIFYICON_VERSION_4) owned
// by a hidden top-level window made by build on the thread that pumps its messages (the main
// thread); the icon's clicks and menu arrive there. The icon is added again when the taskbar is
// (re)created ("TaskbarCreated"), and its picture is the size of the image that suits the
// notification area's slot at the taskbar's DPI. Destroy it on the thread that built it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/tray.hpp"

namespace skydrift::windows_tray {

// The icon's id with the shell (NOTIFYICONDATA's uID) beside its window.
inline constexpr unsigned kTrayIconId = 1;

class WindowsTray final : public Tray {
 public:
  WindowsTray();
  ~WindowsTray() override;
  WindowsTray(const WindowsTray&) = delete;
  WindowsTray& operator=(const WindowsTray&) = delete;

  std::expected<void, std::string> build(TraySpec spec) override;
  void set_image(const TrayImage& image) override;
  std::optional<Rect> rect() const override;
  double scale_factor() const override;
  bool has_icon(std::string_view id) const override;
  TaskbarScale taskbar_scale() const override;
  void on_slot_changed(std::function<void()> handler) override;
  std::optional<std::vector<std::uint8_t>> icon_png(std::string_view name) const override;
  std::expected<TrayImage, std::string> decode_png(
      std::span<const std::uint8_t> png) const override;

  // The hidden window that owns the icon (an HWND; 0 before build), whether the notification
  // area holds the icon now, whether its menu is up, and the side in pixels of the picture
  // the icon shows.
  NativeWindow window() const;
  bool added() const;
  bool menu_shown() const;
  std::uint32_t icon_side() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The slot the notification area gives a small icon at a DPI: SM_CXSMICON for that DPI, or
// (dpi * 16 + 48) / 96 when the system does not say.
std::uint32_t slot_for_dpi(std::uint32_t dpi);

}  // namespace skydrift::windows_tray
