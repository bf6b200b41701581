/*
 * Publishes the tray icon as a D-Bus object that desktop hosts read and call. create exports the
 * object, requests its bus name and builds the menu; register_with_watcher then announces that
 * name. From there the hosts drive it: property reads are answered from the shared TrayCore at the
 * moment of asking, and method calls become clicks or a menu popup on that same core. The core is
 * held by reference and its spec by address, so it must outlive the StatusNotifier and its menu
 * items.
 */
#include "platform/linux/tray/status_notifier.hpp"

#include <fmt/format.h>
#include <libdbusmenu-glib/client.h>
#include <libdbusmenu-glib/menuitem.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/linux/common/glib_ptr.hpp"
#include "platform/linux/tray/png_image.hpp"

namespace skydrift::linux_tray {

using linux_common::connect_signal;
using linux_common::error_text;
using linux_common::gcast;
using linux_common::GErrorPtr;
using linux_common::GVariantPtr;

namespace {

constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
// What hosts know the item by (the product's name).
constexpr const char* kItemId = "Skydrift";
// GDBus checks incoming calls against this description before ItemHandlers sees them, so a method
// or property missing here never reaches its handler. Names and argument types must stay in step
// with the branches there.
constexpr const char* kItemXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

constexpr const char* kDbusmenuItemId = "skydrift-item-id";

// Parsed once and kept for the life of the process, so later items reuse it. A failed parse is
// remembered too, and create then reports an error each time.
GDBusInterfaceInfo* item_interface() {
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
  return node ? node->interfaces[0] : nullptr;
}

GVariant* empty_pixmaps() {
  return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

// The array constructor copies the bytes, so `argb` may go when this returns. The '@' in the
// format puts the finished array in as it is, and the tuple takes over its floating reference.
GVariant* pixmap_of(const TrayImage& image) {
  const auto argb = argb32_of(image);
  GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
  return g_variant_new("(ii@ay)", static_cast<gint32>(image.width),
                       static_cast<gint32>(image.height), bytes);
}

// Every size there is, smallest first: the host draws the one that suits its slot.
GVariant* pixmaps_of(const TrayImage& image) {
  // The main image and its other sizes are sorted by pointer, without copying pixels. A main image
  // 32 wide with others of 16, 0 and 64 goes out as 16, 32, 64. With no usable size the result is
  // a valid empty array, since the builder knows its type beforehand.
  std::vector<const TrayImage*> sizes{&image};
  for (const auto& other : image.other_sizes) sizes.push_back(&other);
  std::erase_if(sizes, [](const TrayImage* each) { return each->width == 0 || each->height == 0; });
  std::ranges::stable_sort(sizes, {}, [](const TrayImage* each) { return each->width; });
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  for (const TrayImage* each : sizes) g_variant_builder_add_value(&builder, pixmap_of(*each));
  return g_variant_builder_end(&builder);
}

void on_dbusmenu_activated(DbusmenuMenuitem* item, guint, gpointer data) {
  const auto* spec = static_cast<const TraySpec*>(data);
  const auto* id =
      static_cast<const char*>(g_object_get_data(gcast<GObject>(item), kDbusmenuItemId));
  if (spec->on_menu && id) spec->on_menu(id);
}

}  // namespace

struct ItemHandlers {
  // Returning a value gives up the invocation, which owns the name and the parameters, so both are
  // copied out before the reply. Scroll is answered first because its arguments are an integer and
  // a string, which the "(ii)" unpacking below can't read. For the other methods the reply goes
  // out before the core acts, so the host doesn't wait for the click handler.
  static void method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<StatusNotifier*>(data);
    const std::string method_name = name;
    if (method_name == "Scroll") {
      g_dbus_method_invocation_return_value(invocation, nullptr);
      return;
    }
    gint32 x = 0, y = 0;
    g_variant_get(parameters, "(ii)", &x, &y);
    g_dbus_method_invocation_return_value(invocation, nullptr);
    const Point at{x, y};
    TrayCore& core = self->core_;
    // The rectangle has to be stored before the click, because TrayCore::click reads it back into
    // the event. A call at (800, 10) gives a 1x1 rectangle there. SecondaryActivate leaves the
    // last known rectangle alone.
    if (method_name == "Activate") {
      // The host knows only where the pointer was: that point stands for the icon.
      core.set_rect(Rect{x, y, 1, 1});
      // Nor the time of the click: the host acts for the user, as a pager does (time 0).
      core.click(TrayButton::left, TrayButtonState::up, at, 0);
    } else if (method_name == "SecondaryActivate") {
      core.click(TrayButton::middle, TrayButtonState::up, at, 0);
    } else if (method_name == "ContextMenu") {
      core.set_rect(Rect{x, y, 1, 1});
      core.popup_menu_at(at);
    }
  }

  // Each value is returned as a new floating variant that GDBus takes over. Title, tooltip and
  // pixmaps are built afresh on each read, so nothing here needs refreshing when the core changes.
  static GVariant* property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                            const gchar* name, GError**, gpointer data) {
    auto* self = static_cast<StatusNotifier*>(data);
    const std::string property_name = name;
    const std::string& tooltip = self->core_.spec.tooltip;
    if (property_name == "Category") return g_variant_new_string("ApplicationStatus");
    if (property_name == "Id") return g_variant_new_string(kItemId);
    if (property_name == "Title") return g_variant_new_string(tooltip.c_str());
    if (property_name == "Status") return g_variant_new_string("Active");
    if (property_name == "WindowId") return g_variant_new_int32(0);
    if (property_name == "IconPixmap") return pixmaps_of(self->core_.image);
    if (property_name == "OverlayIconPixmap" || property_name == "AttentionIconPixmap") {
      return empty_pixmaps();
    }
    if (property_name == "ToolTip") {
      return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), tooltip.c_str(), "");
    }
    if (property_name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (property_name == "Menu") return g_variant_new_object_path(kMenuPath);
    return g_variant_new_string("");  // the icon names: images come as pixmaps
  }
};

// Process 4242 gets the name org.kde.StatusNotifierItem-4242-1. The suffix is fixed, so two of
// these in one process would ask for the same name.
StatusNotifier::StatusNotifier(TrayCore& core, GDBusConnection* bus)
    : core_(core), bus_(bus), bus_name_(fmt::format("org.kde.StatusNotifierItem-{}-1", getpid())) {
  g_object_ref(bus_);
}

std::expected<std::unique_ptr<StatusNotifier>, std::string> StatusNotifier::create(
    TrayCore& core, GDBusConnection* bus) {
  if (!bus) return std::unexpected(std::string("StatusNotifierItem: no session bus"));
  GDBusInterfaceInfo* info = item_interface();
  if (!info) return std::unexpected(std::string("StatusNotifierItem: bad interface"));
  // Owned from here on, so an early return runs the destructor, which skips the ids and pointers
  // still at zero or null.
  std::unique_ptr<StatusNotifier> self(new StatusNotifier(core, bus));

  static const GDBusInterfaceVTable vtable = {
      &ItemHandlers::method, &ItemHandlers::property, nullptr, {}};
  GError* error = nullptr;
  self->object_id_ =
      g_dbus_connection_register_object(bus, kItemPath, info, &vtable, self.get(), nullptr, &error);
  if (self->object_id_ == 0) {
    std::string text = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    return std::unexpected("StatusNotifierItem: " + text);
  }
  // Requested after the object is exported, so a host that finds the name also finds the object
  // behind it.
  self->name_id_ =
      g_bus_own_name_on_connection(bus, self->bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                   nullptr, nullptr, nullptr, nullptr);

  self->menu_server_ = dbusmenu_server_new(kMenuPath);
  self->menu_root_ = dbusmenu_menuitem_new();
  for (const auto& entry : core.spec.menu) {
    DbusmenuMenuitem* item = dbusmenu_menuitem_new();
    if (entry.id.empty()) {
      dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_TYPE,
                                     DBUSMENU_CLIENT_TYPES_SEPARATOR);
    } else {
      dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, entry.text.c_str());
      dbusmenu_menuitem_property_set_bool(item, DBUSMENU_MENUITEM_PROP_ENABLED, entry.enabled);
      g_object_set_data_full(gcast<GObject>(item), kDbusmenuItemId, g_strdup(entry.id.c_str()),
                             g_free);
      // The handler gets the address of the core's spec, not a copy, and looks up on_menu when the
      // item is activated. Separators have neither an id nor a handler.
      connect_signal(item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, &on_dbusmenu_activated,
                     const_cast<void*>(static_cast<const void*>(&core.spec)));
    }
    dbusmenu_menuitem_child_append(self->menu_root_, item);
    g_object_unref(item);  // the parent holds it
  }
  dbusmenu_server_set_root(self->menu_server_, self->menu_root_);
  return self;
}

// Clears the flag that a pending watcher call checks, then undoes create. The object was
// registered with a raw pointer to this StatusNotifier, so it must be unregistered here, and the
// bus reference goes last because that step still uses the connection.
StatusNotifier::~StatusNotifier() {
  *alive_ = false;
  if (menu_server_) g_object_unref(menu_server_);
  if (menu_root_) g_object_unref(menu_root_);
  if (name_id_ != 0) g_bus_unown_name(name_id_);
  if (object_id_ != 0) g_dbus_connection_unregister_object(bus_, object_id_);
  g_object_unref(bus_);
}

// The answer comes later on the main loop, possibly after this StatusNotifier is gone. The call
// therefore carries its own share of the alive flag and never touches `this`; once the flag is
// false, `done` is dropped. No reply within 5000 ms counts as a failure and passes its error text
// to `done`.
void StatusNotifier::register_with_watcher(std::function<void(std::string error)> done) {
  struct Call {
    std::shared_ptr<bool> alive;
    std::function<void(std::string)> done;
  };
  auto* pending = new Call{alive_, std::move(done)};
  g_dbus_connection_call(
      bus_, kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
      g_variant_new("(s)", bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        GError* error = nullptr;
        const GVariantPtr reply(
            g_dbus_connection_call_finish(gcast<GDBusConnection>(source), result, &error));
        const GErrorPtr owned_error(error);
        const std::string text = reply ? std::string() : error_text(owned_error);
        if (*call->alive && call->done) call->done(text);
      },
      pending);
}

// The signal carries no pixels: a host answers it by reading IconPixmap again. The new image must
// therefore be in the core before this is called.
void StatusNotifier::set_image() {
  g_dbus_connection_emit_signal(bus_, nullptr, kItemPath, kItemInterface, "NewIcon", nullptr,
                                nullptr);
}

}  // namespace skydrift::linux_tray
