// What both presentations of the tray icon share: the TraySpec given to build, the image shown,
// the menu widget, and the slot and rectangle other threads may read.
#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/tray.hpp"

namespace skydrift::linux_tray {

struct TrayCore {
  TraySpec spec;
  TrayImage image;
  GtkWidget* menu = nullptr;  // a GtkMenu of spec.menu, one reference held

  std::atomic<int> scale{1};           // the desktop's scale factor (GDK)
  std::atomic<std::uint32_t> slot{0};  // physical pixels; 0 when the tray did not say
  mutable std::mutex mutex;            // guards the two fields below
  std::optional<Rect> rect;            // physical pixels
  std::function<void()> slot_changed;

  void set_rect(std::optional<Rect> value) {
    std::lock_guard lock(mutex);
    rect = value;
  }
  std::optional<Rect> current_rect() const {
    std::lock_guard lock(mutex);
    return rect;
  }
  void click(TrayButton button, TrayButtonState state, Point position, std::uint32_t time) const {
    if (spec.on_click) spec.on_click(TrayClick{button, state, position, current_rect(), time});
  }
  // Main thread, once the new slot is stored.
  void notify_slot_changed() const {
    std::function<void()> handler;
    {
      std::lock_guard lock(mutex);
      handler = slot_changed;
    }
    if (handler) handler();
  }
  // Pops the menu up under the pointer (with the event that asked) or at a screen point.
  void popup_menu(const GdkEvent* trigger) const;
  void popup_menu_at(Point position) const;
};

// A GtkMenu of the items (separators for empty ids); activating one calls on_menu with its id.
GtkWidget* make_menu(const TraySpec& spec);

}  // namespace skydrift::linux_tray
