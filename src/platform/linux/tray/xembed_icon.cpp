#include "platform/linux/tray/xembed_icon.hpp"

#include <cmath>

#include "platform/linux/common/glib_ptr.hpp"
#include "platform/linux/tray/png_image.hpp"

// GtkStatusIcon is deprecated in GTK 3 but is the one XEmbed tray icon GTK offers.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace skydrift::linux_tray {

using linux_common::adopt;
using linux_common::connect_signal;

namespace {

TrayButton button_of(guint button) {
  if (button == 3) return TrayButton::right;
  if (button == 2) return TrayButton::middle;
  return TrayButton::left;
}

Point point_of(const GdkEventButton* event, int scale) {
  return {static_cast<std::int32_t>(std::lround(event->x_root * scale)),
          static_cast<std::int32_t>(std::lround(event->y_root * scale))};
}

}  // namespace

struct XembedHandlers {
  static gboolean press(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<XembedIcon*>(data);
    self->update_core();
    // GDK adds a double-press event after the second press of a double click: dropped.
    if (event->type != GDK_BUTTON_PRESS) return TRUE;
    const TrayButton button = button_of(event->button);
    if (button == TrayButton::right) {
      self->core_.popup_menu(reinterpret_cast<const GdkEvent*>(event));
    }
    self->core_.click(button, TrayButtonState::down, point_of(event, self->core_.scale.load()),
                      event->time);
    // Handled: GtkStatusIcon's own "activate" and "popup-menu" stay silent.
    return TRUE;
  }
  static gboolean release(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<XembedIcon*>(data);
    self->update_core();
    self->core_.click(button_of(event->button), TrayButtonState::up,
                      point_of(event, self->core_.scale.load()), event->time);
    return TRUE;
  }
  static gboolean size_changed(GtkStatusIcon*, gint size, gpointer data) {
    auto* self = static_cast<XembedIcon*>(data);
    self->size_ = size;
    self->show_image();
    // The tray may still be placing the icon: read the geometry once this round is over.
    if (self->pending_update_ == 0) {
      self->pending_update_ = g_idle_add(&XembedHandlers::idle_update, self);
    }
    return TRUE;  // the image fits the new size
  }
  static void embedded(GObject* icon, GParamSpec*, gpointer data) {
    size_changed(nullptr, gtk_status_icon_get_size(reinterpret_cast<GtkStatusIcon*>(icon)), data);
  }
  static gboolean idle_update(gpointer data) {
    auto* self = static_cast<XembedIcon*>(data);
    self->pending_update_ = 0;
    self->update_core();
    return G_SOURCE_REMOVE;
  }
};

XembedIcon::XembedIcon(TrayCore& core) : core_(core) {
  // Left unnamed: naming a status icon remakes its window, which the tray may have begun to
  // embed (a failed first embed, then a second one). Its WM_CLASS is the program's.
  icon_ = gtk_status_icon_new();
  show_image();
  gtk_status_icon_set_title(icon_, core_.spec.tooltip.c_str());
  gtk_status_icon_set_tooltip_text(icon_, core_.spec.tooltip.c_str());
  connect_signal(icon_, "button-press-event", &XembedHandlers::press, this);
  connect_signal(icon_, "button-release-event", &XembedHandlers::release, this);
  connect_signal(icon_, "size-changed", &XembedHandlers::size_changed, this);
  connect_signal(icon_, "notify::embedded", &XembedHandlers::embedded, this);
}

XembedIcon::~XembedIcon() {
  if (pending_update_ != 0) g_source_remove(pending_update_);
  g_signal_handlers_disconnect_matched(icon_, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
  gtk_status_icon_set_visible(icon_, FALSE);
  g_object_unref(icon_);
}

void XembedIcon::set_image(const TrayImage&) {
  show_image();
}

void XembedIcon::show_image() {
  auto pixbuf = adopt(pixbuf_fitted(core_.image, size_));
  if (pixbuf) gtk_status_icon_set_from_pixbuf(icon_, pixbuf.get());
}

bool XembedIcon::embedded() const {
  return gtk_status_icon_is_embedded(icon_);
}

std::optional<Rect> XembedIcon::geometry() const {
  if (!embedded()) return std::nullopt;
  GdkRectangle area{};
  if (!gtk_status_icon_get_geometry(icon_, nullptr, &area, nullptr)) return std::nullopt;
  if (area.width <= 0 || area.height <= 0) return std::nullopt;
  const int scale = core_.scale.load();
  return Rect{area.x * scale, area.y * scale, static_cast<std::uint32_t>(area.width * scale),
              static_cast<std::uint32_t>(area.height * scale)};
}

void XembedIcon::update_core() {
  const auto rect = geometry();
  if (rect) core_.set_rect(rect);
  const auto slot =
      embedded() ? static_cast<std::uint32_t>(gtk_status_icon_get_size(icon_) * core_.scale.load())
                 : 0U;
  if (slot != 0 && core_.slot.exchange(slot) != slot) core_.notify_slot_changed();
}

}  // namespace skydrift::linux_tray

G_GNUC_END_IGNORE_DEPRECATIONS
