#include "platform/linux/tray/linux_tray.hpp"

#include <gtk/gtk.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>

#include "platform/linux/common/glib_ptr.hpp"
#include "platform/linux/facts/x11_windows.hpp"
#include "platform/linux/shell/assets.hpp"
#include "platform/linux/tray/png_image.hpp"
#include "platform/linux/tray/status_notifier.hpp"
#include "platform/linux/tray/tray_core.hpp"
#include "platform/linux/tray/xembed_icon.hpp"

namespace skydrift::linux_tray {

using linux_common::gcast;
using linux_common::GErrorPtr;
using linux_common::GVariantPtr;

namespace {

constexpr const char* kItemIdKey = "skydrift-item-id";

int desktop_scale() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
  if (!monitor && display) monitor = gdk_display_get_monitor(display, 0);
  return monitor ? std::max(1, gdk_monitor_get_scale_factor(monitor)) : 1;
}

// The unique name owning `name` on the bus, none when nobody owns it.
std::optional<std::string> name_owner(GDBusConnection* bus, const char* name) {
  GError* error = nullptr;
  const GVariantPtr reply(g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
      g_variant_new("(s)", name), G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
      &error));
  const GErrorPtr owned_error(error);
  if (!reply) return std::nullopt;
  const gchar* owner = nullptr;
  g_variant_get(reply.get(), "(&s)", &owner);
  return std::string(owner ? owner : "");
}

}  // namespace

struct LinuxTray::Impl {
  TrayCore core;
  // Set once build has stored the TraySpec, which stays as it is from then on: other threads
  // read spec.id after seeing it.
  std::atomic<bool> built{false};
  const std::thread::id main_thread = std::this_thread::get_id();  // made there
  GDBusConnection* bus = nullptr;  // one reference; none without a session bus
  guint watch_id = 0;
  std::unique_ptr<XembedIcon> xembed;
  std::unique_ptr<StatusNotifier> notifier;
  bool notifier_shown = false;
  std::string watcher_owner;  // the unique name of the watcher the item was shown to

  ~Impl() {
    if (watch_id != 0) g_bus_unwatch_name(watch_id);
    xembed.reset();
    notifier.reset();
    if (core.menu) {
      gtk_widget_destroy(core.menu);
      g_object_unref(core.menu);
    }
    if (bus) g_object_unref(bus);
  }

  TrayKind kind() const {
    if (notifier_shown) return TrayKind::status_notifier;
    if (xembed) return TrayKind::xembed;
    return TrayKind::none;
  }

  // `tell`: a slot learnt here is a change to report (not during build, which the first
  // choice follows).
  void show_xembed(bool tell = true) {
    notifier_shown = false;
    if (xembed) return;
    xembed = std::make_unique<XembedIcon>(core);
    // The tray says the size it asks of its icons before it embeds one.
    if (core.slot.load() != 0) return;
    if (auto size = linux_facts::tray_icon_size()) {
      core.slot.store(*size);
      if (tell) core.notify_slot_changed();
    }
  }

  // Shows the item to the watcher owned by `owner`; a watcher already told is not told again.
  void show_status_notifier(const std::string& owner) {
    if (notifier_shown && owner == watcher_owner) return;
    watcher_owner = owner;
    if (!notifier) {
      auto made = StatusNotifier::create(core, bus);
      if (!made) {
        show_xembed();
        return;
      }
      notifier = std::move(*made);
    }
    notifier_shown = true;
    xembed.reset();
    // The host does not tell the slot.
    if (core.slot.exchange(0) != 0) core.notify_slot_changed();
    notifier->register_with_watcher([this](const std::string& error) {
      // A watcher that refuses the item leaves the icon to the XEmbed tray.
      if (!error.empty()) show_xembed();
    });
  }

  static void watcher_appeared(GDBusConnection*, const gchar*, const gchar* owner, gpointer data) {
    static_cast<Impl*>(data)->show_status_notifier(owner ? owner : "");
  }
  static void watcher_vanished(GDBusConnection*, const gchar*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    self->watcher_owner.clear();
    if (self->built) self->show_xembed();
  }

  void apply_image(TrayImage image) {
    core.image = std::move(image);
    if (xembed) xembed->set_image(core.image);
    if (notifier) notifier->set_image();
  }
};

LinuxTray::LinuxTray() : impl_(std::make_shared<Impl>()) {}

LinuxTray::~LinuxTray() = default;

std::expected<void, std::string> LinuxTray::build(TraySpec spec) {
  Impl& impl = *impl_;
  if (impl.built) return std::unexpected(std::string("tray: the icon is already made"));
  if (!gdk_display_get_default()) return std::unexpected(std::string("tray: no display"));
  impl.core.spec = std::move(spec);
  impl.core.image = impl.core.spec.image;
  impl.core.scale.store(desktop_scale());
  impl.core.menu = make_menu(impl.core.spec);
  impl.built.store(true, std::memory_order_release);

  GError* error = nullptr;
  impl.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (error) g_error_free(error);
  if (auto owner = impl.bus ? name_owner(impl.bus, kWatcherName) : std::nullopt) {
    impl.show_status_notifier(*owner);
  } else {
    impl.show_xembed(false);
  }
  if (impl.bus) {
    // The first answer restates the state found above; later ones switch.
    impl.watch_id = g_bus_watch_name_on_connection(
        impl.bus, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE, &Impl::watcher_appeared,
        &Impl::watcher_vanished, impl_.get(), nullptr);
  }
  return {};
}

void LinuxTray::set_image(const TrayImage& image) {
  if (std::this_thread::get_id() == impl_->main_thread) {
    if (impl_->built) impl_->apply_image(image);
    return;
  }
  struct Job {
    std::weak_ptr<Impl> impl;
    TrayImage image;
  };
  // Always through a source on the main context: g_main_context_invoke would run it on a
  // thread that happens to be able to take that context, away from GTK's thread.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        auto* job = static_cast<Job*>(data);
        if (auto impl = job->impl.lock(); impl && impl->built)
          impl->apply_image(std::move(job->image));
        return G_SOURCE_REMOVE;
      },
      new Job{impl_, image}, [](gpointer data) { delete static_cast<Job*>(data); });
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

std::optional<Rect> LinuxTray::rect() const {
  return impl_->core.current_rect();
}

double LinuxTray::scale_factor() const {
  return impl_->built ? impl_->core.scale.load() : desktop_scale();
}

bool LinuxTray::has_icon(std::string_view id) const {
  return impl_->built.load(std::memory_order_acquire) && impl_->core.spec.id == id;
}

TaskbarScale LinuxTray::taskbar_scale() const {
  TaskbarScale scale;
  scale.system_scale = impl_->core.scale.load();
  if (auto dock = linux_facts::taskbar_window()) {
    scale.taskbar_found = true;
    // X11 has one scale factor for every monitor: the dock's is the desktop's.
    scale.taskbar_scale = scale.system_scale;
    if (auto bounds = linux_facts::window_rect(*dock)) scale.taskbar_height = bounds->height;
  }
  scale.slot_metric = impl_->core.slot.load();
  return scale;
}

void LinuxTray::on_slot_changed(std::function<void()> handler) {
  std::lock_guard lock(impl_->core.mutex);
  impl_->core.slot_changed = std::move(handler);
}

std::optional<std::vector<std::uint8_t>> LinuxTray::icon_png(std::string_view name) const {
  auto asset = linux_shell::icon_asset(std::string(name) + ".png");
  if (!asset) return std::nullopt;
  return std::vector<std::uint8_t>(asset->bytes.begin(), asset->bytes.end());
}

std::expected<TrayImage, std::string> LinuxTray::decode_png(
    std::span<const std::uint8_t> png) const {
  return linux_tray::decode_png(png);
}

TrayKind LinuxTray::kind() const {
  return impl_->kind();
}

bool LinuxTray::embedded() const {
  return impl_->xembed && impl_->xembed->embedded();
}

bool LinuxTray::menu_shown() const {
  return impl_->core.menu && gtk_widget_get_mapped(impl_->core.menu);
}

std::optional<Rect> LinuxTray::menu_item_rect(std::string_view id) const {
  if (!menu_shown()) return std::nullopt;
  GList* items = gtk_container_get_children(gcast<GtkContainer>(impl_->core.menu));
  std::optional<Rect> found;
  const int scale = impl_->core.scale.load();
  for (GList* it = items; it && !found; it = it->next) {
    auto* item = static_cast<GtkWidget*>(it->data);
    const auto* item_id =
        static_cast<const char*>(g_object_get_data(gcast<GObject>(item), kItemIdKey));
    if (!item_id || id != item_id) continue;
    GdkWindow* window = gtk_widget_get_window(item);
    if (!window) continue;
    int origin_x = 0, origin_y = 0;
    gdk_window_get_origin(window, &origin_x, &origin_y);
    GtkAllocation box{};
    gtk_widget_get_allocation(item, &box);
    found = Rect{(origin_x + box.x) * scale, (origin_y + box.y) * scale,
                 static_cast<std::uint32_t>(box.width * scale),
                 static_cast<std::uint32_t>(box.height * scale)};
  }
  g_list_free(items);
  return found;
}

}  // namespace skydrift::linux_tray
