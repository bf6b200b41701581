/*
 * Wraps GDBus's blocking calls so that failures come back as text. bus_address finds where to
 * connect, connect_bus makes the connection on a detached thread and waits for it through a shared
 * Handshake, and the remaining functions use the connection they are handed without owning it.
 * Property reads, name checks and the logind lookup all go through call, and so share its time-out
 * and error handling.
 */
#include "platform/linux/common/dbus.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace skydrift::linux_common {

namespace {

// Calls block the calling thread for up to this long each; logind_session can make four in a row,
// so about 4 s at worst.
constexpr int kCallTimeoutMs = 1000;

// One handshake, shared by the waiting caller and the thread that makes it; whoever comes
// last lets the connection go when the caller stopped waiting.
struct Handshake {
  // Guards the four fields below it that change: done, abandoned, connection and error. The
  // cancellable is set once and used by both threads.
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool abandoned = false;
  GDBusConnection* connection = nullptr;
  std::string error;
  GObjectPtr<GCancellable> cancel{g_cancellable_new()};
};

void shake_hands(const std::shared_ptr<Handshake>& handshake, const std::string& address) {
  GError* raw = nullptr;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, handshake->cancel.get(), &raw);
  GErrorPtr error(raw);
  // Locked only after the blocking connect, so the waiting caller can time out and mark the
  // handshake abandoned meanwhile.
  std::lock_guard lock(handshake->mutex);
  handshake->done = true;
  if (handshake->abandoned) {
    // The connection came too late and nobody will collect it, so its reference is dropped here.
    if (bus != nullptr) g_object_unref(bus);
    return;
  }
  handshake->connection = bus;
  if (bus == nullptr) handshake->error = remote_error_text(error.get());
  handshake->finished.notify_all();
}

// Passes an error through unchanged. "&o" borrows the path from the reply, so it is copied before
// the reply is released.
std::expected<std::string, std::string> object_path_of(
    std::expected<GVariantPtr, std::string> reply) {
  if (!reply) return std::unexpected(reply.error());
  const gchar* path = nullptr;
  g_variant_get(reply->get(), "(&o)", &path);
  return std::string(path);
}

}  // namespace

std::expected<std::string, std::string> bus_address(GBusType type) {
  if (type == G_BUS_TYPE_SESSION) {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code error;
    // The error_code overload does not throw; a check that fails counts as a missing socket.
    if ((address == nullptr || *address == '\0') &&
        (runtime == nullptr || *runtime == '\0' ||
         !std::filesystem::exists(std::filesystem::path(runtime) / "bus", error))) {
      return std::unexpected("no session bus (DBUS_SESSION_BUS_ADDRESS is not set)");
    }
  }
  GError* raw = nullptr;
  GCharPtr found(g_dbus_address_get_for_bus_sync(type, nullptr, &raw));
  GErrorPtr error(raw);
  if (!found) return std::unexpected(remote_error_text(error.get()));
  return std::string(found.get());
}

std::expected<GObjectPtr<GDBusConnection>, std::string> connect_bus(
    const std::string& address, std::chrono::milliseconds deadline) {
  auto handshake = std::make_shared<Handshake>();
  try {
    // The thread gets its own copies of the shared pointer and the address, so both outlive a
    // caller that stops waiting.
    std::thread(shake_hands, handshake, address).detach();
  } catch (const std::system_error& error) {
    return std::unexpected(fmt::format("{}: {}", address, error.code().message()));
  }
  std::unique_lock lock(handshake->mutex);
  // The predicate covers a thread that finished before the wait began, as well as spurious
  // wake-ups. The lock is held again on return, so the thread either delivered already or will see
  // abandoned.
  if (!handshake->finished.wait_for(lock, deadline, [&] { return handshake->done; })) {
    handshake->abandoned = true;
    g_cancellable_cancel(handshake->cancel.get());
    return std::unexpected(
        fmt::format("no answer from {} within {} ms", address, deadline.count()));
  }
  if (handshake->connection == nullptr) return std::unexpected(handshake->error);
  g_dbus_connection_set_exit_on_close(handshake->connection, FALSE);
  return GObjectPtr<GDBusConnection>(std::exchange(handshake->connection, nullptr));
}

std::expected<GVariantPtr, std::string> call(GDBusConnection* bus, const DBusTarget& target,
                                             const char* method, GVariant* parameters,
                                             const char* reply_type) {
  // Sinking the floating reference makes this function its owner, so the parameters are released
  // whether the call succeeds or fails.
  GVariantPtr owned_parameters(parameters != nullptr ? g_variant_ref_sink(parameters) : nullptr);
  GError* raw = nullptr;
  // GDBus turns a reply of another type into an error, so callers that give reply_type can unpack
  // with a matching format.
  GVariantPtr reply(g_dbus_connection_call_sync(
      bus, target.name, target.path, target.interface, method, owned_parameters.get(),
      reply_type != nullptr ? G_VARIANT_TYPE(reply_type) : nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
      kCallTimeoutMs, nullptr, &raw));
  GErrorPtr error(raw);
  if (!reply) return std::unexpected(remote_error_text(error.get()));
  return reply;
}

std::expected<GVariantPtr, std::string> get_property(GDBusConnection* bus, const DBusTarget& target,
                                                     const char* property) {
  const DBusTarget properties{target.name, target.path, "org.freedesktop.DBus.Properties"};
  auto reply =
      call(bus, properties, "Get", g_variant_new("(ss)", target.interface, property), "(v)");
  if (!reply) return std::unexpected(reply.error());
  GVariant* value = nullptr;
  // "v" yields a new reference to the inner value, which therefore outlives the reply.
  g_variant_get(reply->get(), "(v)", &value);
  return GVariantPtr(value);
}

bool name_has_owner(GDBusConnection* bus, const char* name) {
  const DBusTarget daemon{"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus"};
  auto reply = call(bus, daemon, "NameHasOwner", g_variant_new("(s)", name), "(b)");
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply->get(), "(b)", &owned);
  return owned != FALSE;
}

std::expected<std::string, std::string> logind_session(GDBusConnection* system_bus) {
  constexpr DBusTarget kManager{"org.freedesktop.login1", "/org/freedesktop/login1",
                                "org.freedesktop.login1.Manager"};
  auto by_pid = object_path_of(call(system_bus, kManager, "GetSessionByPID",
                                    g_variant_new("(u)", static_cast<guint32>(getpid())), "(o)"));
  if (by_pid) return by_pid;
  if (const char* id = std::getenv("XDG_SESSION_ID"); id != nullptr && *id != '\0') {
    auto named =
        object_path_of(call(system_bus, kManager, "GetSession", g_variant_new("(s)", id), "(o)"));
    if (named) return named;
  }
  auto user = object_path_of(call(system_bus, kManager, "GetUser",
                                  g_variant_new("(u)", static_cast<guint32>(getuid())), "(o)"));
  if (user) {
    const DBusTarget of_user{kManager.name, user->c_str(), "org.freedesktop.login1.User"};
    auto display = get_property(system_bus, of_user, "Display");
    if (display && g_variant_is_of_type(display->get(), G_VARIANT_TYPE("(so)"))) {
      const gchar* id = nullptr;
      const gchar* path = nullptr;
      g_variant_get(display->get(), "(&s&o)", &id, &path);
      // The property carries a path even with an empty id, so the id decides whether there is a
      // session.
      if (id != nullptr && *id != '\0') return std::string(path);
    }
  }
  // Holds the error of the first lookup, by process id; errors of the later attempts are dropped.
  return by_pid;
}

}  // namespace skydrift::linux_common
