// D-Bus for every provider: a connection of one's own made with a deadline (a bus that accepts
// and never answers costs the caller that long, no more), short method calls with the error
// as a value and no auto-start of services, and the logind session of this process.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <expected>
#include <string>

#include "platform/linux/common/glib_ptr.hpp"

namespace skydrift::linux_common {

struct DBusTarget {
  const char* name;
  const char* path;
  const char* interface;
};

// The address of the system or session bus. The session bus counts as absent when neither
// DBUS_SESSION_BUS_ADDRESS nor $XDG_RUNTIME_DIR/bus exists, so no bus is launched on the side.
std::expected<std::string, std::string> bus_address(GBusType type);

// A new message-bus connection (authenticated, Hello said), or why there is none by `deadline`.
// The handshake runs on a thread of its own, cancelled when the deadline passes; the caller's
// thread only waits. The connection does not end the process when it closes.
std::expected<GObjectPtr<GDBusConnection>, std::string> connect_bus(
    const std::string& address, std::chrono::milliseconds deadline);

// A method call with a one-second time-out; parameters may be null (a floating reference is
// taken), reply_type too.
std::expected<GVariantPtr, std::string> call(GDBusConnection* bus, const DBusTarget& target,
                                             const char* method, GVariant* parameters,
                                             const char* reply_type);

// One property through org.freedesktop.DBus.Properties.Get, unwrapped from its variant.
std::expected<GVariantPtr, std::string> get_property(GDBusConnection* bus, const DBusTarget& target,
                                                     const char* property);

// Whether a name has an owner on the bus (false when the bus cannot say).
bool name_has_owner(GDBusConnection* bus, const char* name);

// The object path of this process's logind session: by its process id, else the session named
// in XDG_SESSION_ID, else the user's display session (a process started outside any session,
// such as a user service, still belongs to the user's graphical session).
std::expected<std::string, std::string> logind_session(GDBusConnection* system_bus);

}  // namespace skydrift::linux_common
