// Short synchronous D-Bus questions on the session or system bus, with a time-out, no
// auto-start of services and the error as a value.
#pragma once

#include <gio/gio.h>

#include <expected>
#include <string>

#include "platform/linux/common/glib_ptr.hpp"

namespace skydrift::linux_facts {

struct DBusTarget {
  const char* name;
  const char* path;
  const char* interface;
};

// The shared connection to the bus, or why there is none. The session bus counts as absent
// when neither DBUS_SESSION_BUS_ADDRESS nor $XDG_RUNTIME_DIR/bus exists, so no bus is ever
// launched on the side.
std::expected<linux_common::GObjectPtr<GDBusConnection>, std::string> bus(GBusType type);

// Calls a method; parameters may be null (floating references are taken).
std::expected<linux_common::GVariantPtr, std::string> call(GBusType type, const DBusTarget& target,
                                                           const char* method, GVariant* parameters,
                                                           const GVariantType* reply_type);

// One property through org.freedesktop.DBus.Properties.Get, unwrapped from its variant.
std::expected<linux_common::GVariantPtr, std::string> get_property(GBusType type,
                                                                   const DBusTarget& target,
                                                                   const char* property);

// Whether a name has an owner on the bus (false when the bus is absent).
bool name_has_owner(GBusType type, const char* name);

}  // namespace skydrift::linux_facts
