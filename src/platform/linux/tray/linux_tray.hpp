// LinuxTray: the Tray port on Linux. A StatusNotifierItem while an
// org.kde.StatusNotifierWatcher is on the session bus, an XEmbed icon (GtkStatusIcon) in the
// dock's system tray otherwise; it switches when a watcher appears or goes. Make it on the main
// thread after GTK is initialised; it must outlive the main loop's last event. set_image from
// another thread is applied on the main loop's next round; the queries may come from any thread.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform/tray.hpp"

namespace skydrift::linux_tray {

enum class TrayKind { none, xembed, status_notifier };

class LinuxTray final : public Tray {
 public:
  LinuxTray();
  ~LinuxTray() override;
  LinuxTray(const LinuxTray&) = delete;
  LinuxTray& operator=(const LinuxTray&) = delete;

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

  // Main thread: what shows the icon now; whether the XEmbed icon sits in a tray; whether the
  // menu is up, and where one of its items is on the screen (physical pixels).
  TrayKind kind() const;
  bool embedded() const;
  bool menu_shown() const;
  std::optional<Rect> menu_item_rect(std::string_view id) const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace skydrift::linux_tray
