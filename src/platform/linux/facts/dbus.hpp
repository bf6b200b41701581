// The facts' shared connections to the session and system buses, and short questions on them.
// A bus that does not answer is waited for once, up to a deadline; after that the questions
// fail at once while a new connection is tried in the background now and then, so a caller
// that holds a lock (the schedule's probe) never waits on a dead bus.
#pragma once

#include <gio/gio.h>

#include <expected>
#include <string>

#include "platform/linux/common/dbus.hpp"
#include "platform/linux/common/glib_ptr.hpp"

namespace skydrift::linux_facts {

using linux_common::DBusTarget;

// The shared connection to the bus, or why there is none.
std::expected<linux_common::GObjectPtr<GDBusConnection>, std::string> bus(GBusType type);

// The calls of linux_common on the shared connection of `type`.
std::expected<linux_common::GVariantPtr, std::string> call(GBusType type, const DBusTarget& target,
                                                           const char* method, GVariant* parameters,
                                                           const char* reply_type);
std::expected<linux_common::GVariantPtr, std::string> get_property(GBusType type,
                                                                   const DBusTarget& target,
                                                                   const char* property);
bool name_has_owner(GBusType type, const char* name);

}  // namespace skydrift::linux_facts
