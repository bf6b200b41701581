// The StatusNotifierItem path against a small watcher and host of the test's own on the private
// session bus: registration, switching with the watcher, the item's properties, Activate,
// ContextMenu and the exported menu (com.canonical.dbusmenu).
#include <gio/gio.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/common/glib_ptr.hpp"
#include "tray_fixture.hpp"

namespace skydrift::testing {
namespace {

using linux_common::gcast;
using linux_tray::TrayKind;
using ::testing::ElementsAre;

// Watcher::start registers the first interface of this description, and GDBus checks incoming
// calls against it before they reach the handlers, so a member added here needs an answer in
// Watcher::method or Watcher::property.
constexpr const char* kWatcherXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  </interface>
</node>)xml";

// A connection of its own, as another process on the bus would have.
GDBusConnection* own_connection() {
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address) return nullptr;
  // The shared session connection would be the same object for everyone in this process. A new one
  // gets its own unique name from the bus, which takes both flags: one authenticates as a client,
  // the other says hello to the bus. A failure gives null, and the caller owns the result.
  return g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
}

// The watcher and the host of a desktop's notification area, in one.
class Watcher {
 public:
  Watcher() : bus_(own_connection()) { node_ = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr); }
  ~Watcher() {
    stop();
    g_dbus_node_info_unref(node_);
    if (bus_) {
      g_dbus_connection_close_sync(bus_, nullptr, nullptr);
      g_object_unref(bus_);
    }
  }

  // Puts the watcher on the bus and runs the main loop until the name is owned, since the bus's
  // answer arrives only through that loop. It can be called again after stop.
  bool start() {
    static const GDBusInterfaceVTable vtable = {&Watcher::method, &Watcher::property, nullptr, {}};
    // The object is registered before the name is requested, so that a tray reacting to the name
    // finds something to call.
    object_ = g_dbus_connection_register_object(
        bus_, "/StatusNotifierWatcher", node_->interfaces[0], &vtable, this, nullptr, nullptr);
    name_ = g_bus_own_name_on_connection(bus_, "org.kde.StatusNotifierWatcher",
                                         G_BUS_NAME_OWNER_FLAGS_NONE, &Watcher::acquired, nullptr,
                                         this, nullptr);
    return object_ != 0 && pump_until([this] { return owned_; });
  }
  // Giving up the name is what tells the tray that the watcher has gone. The ids are zeroed so
  // that the destructor's own call does nothing after a test has already stopped the watcher. The
  // list of registrations is kept.
  void stop() {
    if (name_ != 0) g_bus_unown_name(name_);
    if (object_ != 0) g_dbus_connection_unregister_object(bus_, object_);
    name_ = object_ = 0;
    owned_ = false;
  }

  // A call from the host, waiting for the answer while the main loop runs.
  GVariant* call(const std::string& path, const char* interface, const char* method,
                 GVariant* parameters) {
    struct Answer {
      bool done = false;
      GVariant* reply = nullptr;
      std::string error;
    } answer;
    // The item lives in this same process and answers from the main loop, so a blocking call would
    // wait for itself. The 5 s timeout must stay below pump_until's 10 s: the callback writes into
    // a local variable and has to run before this method returns.
    g_dbus_connection_call(
        bus_, registered.empty() ? "" : registered.front().c_str(), path.c_str(), interface, method,
        parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* out = static_cast<Answer*>(data);
          GError* error = nullptr;
          out->reply =
              g_dbus_connection_call_finish(gcast<GDBusConnection>(source), result, &error);
          if (error) {
            out->error = error->message;
            g_error_free(error);
          }
          out->done = true;
        },
        &answer);
    pump_until([&] { return answer.done; });
    EXPECT_TRUE(answer.reply) << method << ": " << answer.error;
    // The caller owns the reply and must release it. It is null after a failed call, which the
    // expectation above has already reported.
    return answer.reply;
  }

  // Counts the item's NewIcon signals from now on.
  void count_new_icons() {
    // The null sender accepts the signal from any connection. The callback runs in the main loop,
    // so the count moves only while a test pumps it.
    g_dbus_connection_signal_subscribe(
        bus_, nullptr, "org.kde.StatusNotifierItem", "NewIcon", "/StatusNotifierItem", nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
           gpointer data) { ++static_cast<Watcher*>(data)->new_icons; },
        this, nullptr);
  }

  int new_icons = 0;
  // Grows by one with each registration and is not cleared by stop, so a test can tell a second
  // registration from the first. The first entry is also the destination of call.
  std::vector<std::string> registered;  // the services that registered
  std::vector<std::string> senders;

 private:
  static void acquired(GDBusConnection*, const gchar*, gpointer data) {
    static_cast<Watcher*>(data)->owned_ = true;
  }
  static void method(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                     const gchar* name, GVariant* parameters, GDBusMethodInvocation* invocation,
                     gpointer data) {
    auto* self = static_cast<Watcher*>(data);
    const gchar* service = nullptr;
    // The text is borrowed from the parameters, so it is copied into the list before the call is
    // answered.
    g_variant_get(parameters, "(&s)", &service);
    if (std::string(name) == "RegisterStatusNotifierItem") {
      self->registered.emplace_back(service);
      self->senders.emplace_back(sender);
    }
    // A host's registration gets the same empty answer but leaves no record.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
  static GVariant* property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                            const gchar* name, GError**, gpointer data) {
    auto* self = static_cast<Watcher*>(data);
    const std::string property_name = name;
    if (property_name == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
    if (property_name == "ProtocolVersion") return g_variant_new_int32(0);
    // The one property left in the description is the list of registered items.
    GVariantBuilder items;
    g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
    for (const auto& item : self->registered) g_variant_builder_add(&items, "s", item.c_str());
    return g_variant_builder_end(&items);
  }

  GDBusConnection* bus_ = nullptr;
  GDBusNodeInfo* node_ = nullptr;
  guint object_ = 0;
  guint name_ = 0;
  bool owned_ = false;
};

// Whether ARGB32 rows in network byte order hold exactly the image's RGBA pixels.
bool same_pixels(GVariant* bytes, const TrayImage& image) {
  gsize size = 0;
  // The size is counted in bytes, as the element size is 1, and the data still belongs to the
  // variant.
  const auto* argb = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(bytes, &size, 1));
  // Equal sizes also keep the index into the image within range below.
  if (size != image.rgba.size()) return false;
  for (std::size_t i = 0; i < size; i += 4) {
    // Alpha moves from last to first: an opaque red pixel is 255, 0, 0, 255 in the image and 255,
    // 255, 0, 0 on the bus.
    if (argb[i] != image.rgba[i + 3] || argb[i + 1] != image.rgba[i] ||
        argb[i + 2] != image.rgba[i + 1] || argb[i + 3] != image.rgba[i + 2]) {
      return false;
    }
  }
  return true;
}

std::string item_name() {
  // The tray runs inside the test process, so its name carries this process's id.
  return "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
}

class StatusNotifierTray : public TrayFixture {
 protected:
  // Reads a property as a host does, over the bus. The caller owns the value, which is null when
  // the call failed.
  GVariant* item_property(const char* name) {
    GVariant* reply = watcher.call("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                                   g_variant_new("(ss)", "org.kde.StatusNotifierItem", name));
    if (!reply) return nullptr;
    GVariant* value = nullptr;
    // The value comes out of its box with a reference of its own, so the reply can be released
    // first.
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    return value;
  }
  std::string string_property(const char* name) {
    GVariant* value = item_property(name);
    if (!value) return "?";
    // This also reads object paths, which is the type of Menu.
    std::string text = g_variant_get_string(value, nullptr);
    g_variant_unref(value);
    return text;
  }
  Watcher watcher;
};

TEST_F(StatusNotifierTray, SwitchesWhenAWatcherAppearsAndGoes) {
  std::vector<std::uint32_t> slots;
  // Set before the tray is built, so that no change of the slot is missed.
  tray.on_slot_changed([&] { slots.push_back(tray.taskbar_scale().slot_metric); });
  ASSERT_NO_FATAL_FAILURE(build_tray());
  ASSERT_EQ(tray.kind(), TrayKind::xembed);
  ASSERT_TRUE(pump_until([&] { return tray.embedded(); }));

  ASSERT_TRUE(watcher.start());
  ASSERT_TRUE(pump_until([&] { return !watcher.registered.empty(); })) << "never registered";
  EXPECT_EQ(tray.kind(), TrayKind::status_notifier);
  EXPECT_THAT(watcher.registered, ElementsAre(item_name()));
  EXPECT_FALSE(tray.embedded());

  watcher.stop();
  // Waiting for both conditions matters: the kind may change before the slot is reported, and the
  // list below must be complete.
  ASSERT_TRUE(pump_until([&] { return tray.kind() == TrayKind::xembed && slots.size() == 2; }))
      << "the XEmbed icon did not come back";
  // Known from the start (the tray says it before it embeds), the slot goes unknown under the
  // watcher's host and comes back with the tray's.
  EXPECT_THAT(slots, ElementsAre(0u, 24u));

  ASSERT_TRUE(watcher.start());
  // The first registration is still in the list, so two entries mean that the tray registered
  // again.
  ASSERT_TRUE(pump_until([&] { return watcher.registered.size() == 2; })) << "no second register";
  EXPECT_EQ(tray.kind(), TrayKind::status_notifier);
}

TEST_F(StatusNotifierTray, TheHostReadsTheItemActivatesItAndOpensItsMenu) {
  ASSERT_TRUE(watcher.start());
  ASSERT_NO_FATAL_FAILURE(build_tray());
  EXPECT_EQ(tray.kind(), TrayKind::status_notifier) << "a watcher is there from the start";
  ASSERT_TRUE(pump_until([&] { return !watcher.registered.empty(); }));
  // Leaves time for a second, unwanted registration to arrive. Without it the check for a single
  // one could pass too early.
  pump_for(std::chrono::milliseconds(200));
  EXPECT_THAT(watcher.registered, ElementsAre(item_name())) << "told once";

  EXPECT_EQ(string_property("Id"), "Skydrift");
  EXPECT_EQ(string_property("Title"), "Skydrift");
  EXPECT_EQ(string_property("Status"), "Active");
  EXPECT_EQ(string_property("Menu"), "/MenuBar");

  GVariant* tooltip = item_property("ToolTip");
  ASSERT_TRUE(tooltip);
  const gchar* tip_title = nullptr;
  // The tooltip is a tuple of icon name, pixmaps, title and text, so index 2 is the title. The
  // string is borrowed, hence the release only after the comparison.
  g_variant_get_child(tooltip, 2, "&s", &tip_title);
  EXPECT_STREQ(tip_title, "Skydrift");
  g_variant_unref(tooltip);

  // Every size of the chosen style and theme as ARGB32 in network byte order (the decoded
  // images' pixels reordered), smallest first: the host picks the one for its slot. The host
  // does not tell the slot, so the chosen image is the small icon at 96 dpi.
  const auto choice = choose_tray_icon(tray, nullptr);
  EXPECT_EQ(choice.name, "mono-dark-16");
  GVariant* pixmaps = item_property("IconPixmap");
  ASSERT_TRUE(pixmaps);
  std::vector<gint32> sizes;
  for (gsize n = 0; n < g_variant_n_children(pixmaps); ++n) {
    gint32 width = 0, height = 0;
    GVariant* bytes = nullptr;
    // The array is returned with its own reference, released at the end of each round.
    g_variant_get_child(pixmaps, n, "(ii@ay)", &width, &height, &bytes);
    sizes.push_back(width);
    SCOPED_TRACE(width);
    EXPECT_EQ(height, width);
    const auto image = tray.decode_png(*tray.icon_png("mono-dark-" + std::to_string(width)));
    ASSERT_TRUE(image);
    EXPECT_TRUE(same_pixels(bytes, *image));
    // The comparison above would also pass for two blank images, so this asks for at least one
    // full byte.
    EXPECT_TRUE(std::ranges::any_of(image->rgba, [](std::uint8_t v) { return v == 255; }))
        << "the car is drawn";
    g_variant_unref(bytes);
  }
  g_variant_unref(pixmaps);
  EXPECT_THAT(sizes, ElementsAre(16, 20, 24, 32, 40, 48));
  gint32 width = 0, height = 0;
  GVariant* bytes = nullptr;

  // A new image from another thread (the events watcher's refresh) reaches the hosts.
  watcher.count_new_icons();
  auto light_choice = choose_tray_icon(tray, [] { return true; });
  auto light = tray_icon_image(tray, light_choice);
  ASSERT_TRUE(light);
  // The thread is joined while the main loop stands still, so set_image must return without
  // waiting for the main thread. The signal is then seen in the pumping below.
  std::thread([&] { tray.set_image(*light); }).join();
  ASSERT_TRUE(pump_until([&] { return watcher.new_icons == 1; })) << "no NewIcon";
  GVariant* changed = item_property("IconPixmap");
  ASSERT_TRUE(changed);
  // One image was set, yet all six sizes must follow it. They run from the smallest, 16, 20, 24,
  // so index 2 is the 24 px one.
  ASSERT_EQ(g_variant_n_children(changed), 6u);
  g_variant_get_child(changed, 2, "(ii@ay)", &width, &height, &bytes);
  EXPECT_EQ(width, 24);
  EXPECT_EQ(height, 24);
  const auto light_24 = tray.decode_png(*tray.icon_png("mono-light-24"));
  ASSERT_TRUE(light_24);
  EXPECT_TRUE(same_pixels(bytes, *light_24)) << "the light family";
  g_variant_unref(bytes);
  g_variant_unref(changed);

  // Activate is the left click's release at its point.
  if (GVariant* done = watcher.call("/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
                                    g_variant_new("(ii)", 1700, 1060))) {
    g_variant_unref(done);
  }
  ASSERT_TRUE(pump_until([&] { return !opens.empty(); }));
  EXPECT_THAT(opens, ElementsAre(Rect{1700, 1060, 1, 1}));
  // The host passes a point, not the icon's rectangle, so the tray reports a 1x1 rectangle there.
  EXPECT_EQ(tray.rect(), (Rect{1700, 1060, 1, 1}));
  EXPECT_THAT(open_times, ElementsAre(0u)) << "the host's call carries no time";

  if (GVariant* done = watcher.call("/StatusNotifierItem", "org.kde.StatusNotifierItem",
                                    "ContextMenu", g_variant_new("(ii)", 1650, 1000))) {
    g_variant_unref(done);
  }
  EXPECT_TRUE(pump_until([&] { return tray.menu_shown(); })) << "ContextMenu showed no menu";
  // Opening the menu alone must not trigger any of its items.
  EXPECT_TRUE(requests.empty());

  // The exported menu, as a host reads it.
  GVariant* layout = watcher.call("/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                                  g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
  // In the request, 0 is the root of the menu, -1 asks for every level below it, and the empty
  // list of names asks for all properties.
  ASSERT_TRUE(layout);
  guint revision = 0;
  GVariant* root = nullptr;
  g_variant_get(layout, "(u@(ia{sv}av))", &revision, &root);
  GVariant* children = g_variant_get_child_value(root, 2);
  std::vector<std::string> rows;
  std::vector<gint32> ids;
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    // Children are stored as boxed variants, so each is unwrapped before its id and properties can
    // be read.
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    gint32 id = 0;
    GVariant* props = nullptr;
    g_variant_get_child(child, 0, "i", &id);
    props = g_variant_get_child_value(child, 1);
    const gchar* label = nullptr;
    const gchar* type = nullptr;
    // A failed lookup leaves the pointer null. The separator is told by its type, the other rows
    // by their label.
    g_variant_lookup(props, "label", "&s", &label);
    g_variant_lookup(props, "type", "&s", &type);
    // Both strings belong to props, so they are copied here before props is released.
    rows.push_back(type ? std::string("type=") + type : std::string(label ? label : "?"));
    ids.push_back(id);
    g_variant_unref(props);
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  g_variant_unref(children);
  g_variant_unref(root);
  g_variant_unref(layout);
  EXPECT_THAT(rows, ElementsAre("Play now", "type=separator", "Quit"));

  // A host's click on "Play now" reaches the menu handler.
  ASSERT_EQ(ids.size(), 3u);
  if (GVariant* done =
          watcher.call("/MenuBar", "com.canonical.dbusmenu", "Event",
                       g_variant_new("(isvu)", ids[0], "clicked", g_variant_new_int32(0), 0u))) {
    g_variant_unref(done);
  }
  ASSERT_TRUE(pump_until([&] { return !requests.empty(); }));
  // The order counts: the panel is hidden before the show starts, and the text in brackets names
  // the menu as the source.
  EXPECT_THAT(requests, ElementsAre("hide_panel", "play_now(tray menu)"));
}

}  // namespace
}  // namespace skydrift::testing
