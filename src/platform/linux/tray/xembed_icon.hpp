// The XEmbed presentation: a GtkStatusIcon in the system tray of the dock. Its geometry gives
// the icon's rectangle and slot, and the image is scaled to fit the slot; presses and releases of
// every button become click events, and a right press opens the menu. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <optional>

#include "platform/linux/tray/tray_core.hpp"

namespace skydrift::linux_tray {

struct XembedHandlers;

class XembedIcon {
 public:
  explicit XembedIcon(TrayCore& core);
  ~XembedIcon();
  XembedIcon(const XembedIcon&) = delete;
  XembedIcon& operator=(const XembedIcon&) = delete;

  // Shows the core's image (already stored there), fitted to the slot.
  void set_image(const TrayImage& image);
  bool embedded() const;
  // The icon's rectangle in physical pixels, once embedded.
  std::optional<Rect> geometry() const;
  // Stores the geometry and slot in the core; tells the core when the slot changed.
  void update_core();

 private:
  friend struct XembedHandlers;
  void show_image();

  TrayCore& core_;
  GtkStatusIcon* icon_ = nullptr;
  int size_ = 0;  // the slot GTK gives the image (logical pixels); 0 before the tray says
  guint pending_update_ = 0;
};

}  // namespace skydrift::linux_tray
