/*
 * Builds the GTK menu from a TraySpec and opens it, either at the pointer for a real input event
 * or at a given screen point for a request that came without one. Each labelled item carries its
 * own id, which activation passes to the spec's on_menu.
 */
#include "platform/linux/tray/tray_core.hpp"

#include <cmath>
#include <string>

#include "platform/linux/common/glib_ptr.hpp"

namespace skydrift::linux_tray {

using linux_common::connect_signal;
using linux_common::gcast;

namespace {

constexpr const char* kItemId = "skydrift-item-id";

void on_item_activate(GtkMenuItem* item, gpointer data) {
  const auto* spec = static_cast<const TraySpec*>(data);
  const auto* id = static_cast<const char*>(g_object_get_data(gcast<GObject>(item), kItemId));
  if (spec->on_menu && id) spec->on_menu(id);
}

}  // namespace

// Sinks the new menu's floating reference, so the caller owns one and must release it. The items
// keep the address of `spec`, which must neither move nor die before them.
GtkWidget* make_menu(const TraySpec& spec) {
  GtkWidget* menu = gtk_menu_new();
  g_object_ref_sink(menu);
  for (const auto& entry : spec.menu) {
    GtkWidget* item = nullptr;
    if (entry.id.empty()) {
      item = gtk_separator_menu_item_new();
    } else {
      item = gtk_menu_item_new_with_label(entry.text.c_str());
      gtk_widget_set_sensitive(item, entry.enabled);
      g_object_set_data_full(gcast<GObject>(item), kItemId, g_strdup(entry.id.c_str()), g_free);
      // The TraySpec lives in the tray core as long as the menu.
      connect_signal(item, "activate", &on_item_activate,
                     const_cast<void*>(static_cast<const void*>(&spec)));
    }
    gtk_menu_shell_append(gcast<GtkMenuShell>(menu), item);
    gtk_widget_show(item);
  }
  return menu;
}

void TrayCore::popup_menu(const GdkEvent* trigger) const {
  if (!menu) return;
  gtk_menu_popup_at_pointer(gcast<GtkMenu>(menu), trigger);
}

void TrayCore::popup_menu_at(Point position) const {
  if (!menu) return;
  // GDK places windows in logical pixels: at scale 2, the physical point (1920, 40) becomes (960,
  // 20).
  const int factor = std::max(1, scale.load());
  GdkRectangle at{position.x / factor, position.y / factor, 1, 1};
  GdkWindow* root = gdk_get_default_root_window();
  // A host's request carries no input event; the menu's grab needs one with the pointer.
  GdkEvent* trigger = gdk_event_new(GDK_BUTTON_PRESS);
  // Freeing the event also releases its window, so the event needs a reference of its own to the
  // root window.
  trigger->button.window = static_cast<GdkWindow*>(g_object_ref(root));
  trigger->button.time = GDK_CURRENT_TIME;
  trigger->button.button = 3;
  if (GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(root))) {
    gdk_event_set_device(trigger, gdk_seat_get_pointer(seat));
  }
  gtk_menu_popup_at_rect(gcast<GtkMenu>(menu), root, &at, GDK_GRAVITY_NORTH_WEST,
                         GDK_GRAVITY_NORTH_WEST, trigger);
  gdk_event_free(trigger);
}

}  // namespace skydrift::linux_tray
