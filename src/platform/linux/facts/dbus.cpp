#include "platform/linux/facts/dbus.hpp"

#include <cstdlib>
#include <filesystem>

namespace skydrift::linux_facts {

using linux_common::error_text;
using linux_common::GErrorPtr;
using linux_common::GObjectPtr;
using linux_common::GVariantPtr;

namespace {

constexpr int kTimeoutMs = 1000;

bool session_bus_configured() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code error;
  return runtime && *runtime &&
         std::filesystem::exists(std::filesystem::path(runtime) / "bus", error);
}

}  // namespace

std::expected<GObjectPtr<GDBusConnection>, std::string> bus(GBusType type) {
  if (type == G_BUS_TYPE_SESSION && !session_bus_configured()) {
    return std::unexpected("no session bus (DBUS_SESSION_BUS_ADDRESS is not set)");
  }
  GError* raw = nullptr;
  GObjectPtr<GDBusConnection> connection(g_bus_get_sync(type, nullptr, &raw));
  GErrorPtr error(raw);
  if (!connection) return std::unexpected(error_text(error));
  return connection;
}

std::expected<GVariantPtr, std::string> call(GBusType type, const DBusTarget& target,
                                             const char* method, GVariant* parameters,
                                             const GVariantType* reply_type) {
  GVariantPtr owned_parameters(parameters ? g_variant_ref_sink(parameters) : nullptr);
  auto connection = bus(type);
  if (!connection) return std::unexpected(connection.error());
  GError* raw = nullptr;
  GVariantPtr reply(g_dbus_connection_call_sync(
      connection->get(), target.name, target.path, target.interface, method, owned_parameters.get(),
      reply_type, G_DBUS_CALL_FLAGS_NO_AUTO_START, kTimeoutMs, nullptr, &raw));
  GErrorPtr error(raw);
  if (!reply) return std::unexpected(error_text(error));
  return reply;
}

std::expected<GVariantPtr, std::string> get_property(GBusType type, const DBusTarget& target,
                                                     const char* property) {
  const DBusTarget properties{target.name, target.path, "org.freedesktop.DBus.Properties"};
  auto reply = call(type, properties, "Get", g_variant_new("(ss)", target.interface, property),
                    G_VARIANT_TYPE("(v)"));
  if (!reply) return std::unexpected(reply.error());
  GVariant* value = nullptr;
  g_variant_get(reply->get(), "(v)", &value);
  return GVariantPtr(value);
}

bool name_has_owner(GBusType type, const char* name) {
  const DBusTarget daemon{"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus"};
  auto reply =
      call(type, daemon, "NameHasOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"));
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply->get(), "(b)", &owned);
  return owned;
}

}  // namespace skydrift::linux_facts
