/*
 * Asks the session bus for the notification server and its Inhibited property, and maps the answer
 * to a state number.
 */
#include "platform/linux/facts/notifications.hpp"

#include "platform/linux/facts/dbus.hpp"

namespace skydrift::linux_facts {

namespace {

constexpr std::uint32_t kBusy = 2;
constexpr std::uint32_t kAcceptsNotifications = 5;
constexpr DBusTarget kNotifications{"org.freedesktop.Notifications",
                                    "/org/freedesktop/Notifications",
                                    "org.freedesktop.Notifications"};

}  // namespace

std::expected<std::uint32_t, std::string> notification_state() {
  if (auto connection = bus(G_BUS_TYPE_SESSION); !connection) {
    return std::unexpected(connection.error());
  }
  // Without this check a missing server would look like a server lacking the property and read as
  // 5.
  if (!name_has_owner(G_BUS_TYPE_SESSION, kNotifications.name)) {
    return std::unexpected("no notification server on the session bus");
  }
  // Servers without the property (most of them) accept notifications.
  auto inhibited = get_property(G_BUS_TYPE_SESSION, kNotifications, "Inhibited");
  // g_variant_get_boolean requires a boolean, so a property of another type is ignored and counts
  // as not inhibited.
  if (inhibited && g_variant_is_of_type(inhibited->get(), G_VARIANT_TYPE_BOOLEAN) &&
      g_variant_get_boolean(inhibited->get())) {
    return kBusy;
  }
  return kAcceptsNotifications;
}

}  // namespace skydrift::linux_facts
