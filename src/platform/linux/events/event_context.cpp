#include <glib-unix.h>
#include <unistd.h>

#include <utility>

#include "platform/linux/events/event_provider.hpp"
#include "platform/linux/events/x_link.hpp"

namespace skydrift::linux_events {

using linux_common::as_source_func;
using linux_common::GCharPtr;
using linux_common::GErrorPtr;
using linux_common::GMallocPtr;
using linux_common::GObjectPtr;
using linux_common::GVariantPtr;
using linux_common::remote_error_text;

namespace {

constexpr int kCallTimeoutMs = 1000;

std::expected<GObjectPtr<GDBusConnection>, std::string> connect(GBusType type,
                                                                const std::string& address) {
  GError* raw = nullptr;
  GCharPtr found;
  const char* use = address.c_str();
  if (address.empty()) {
    found.reset(g_dbus_address_get_for_bus_sync(type, nullptr, &raw));
    if (!found) return std::unexpected(remote_error_text(GErrorPtr(raw).get()));
    use = found.get();
  }
  // A connection of our own: its signals come to the events context, and nobody else's
  // subscriptions or exit-on-close settings reach it.
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      use,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &raw);
  if (bus == nullptr) return std::unexpected(remote_error_text(GErrorPtr(raw).get()));
  g_dbus_connection_set_exit_on_close(bus, FALSE);
  return GObjectPtr<GDBusConnection>(bus);
}

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";

std::expected<std::string, std::string> object_path_of(
    std::expected<GVariantPtr, std::string> reply) {
  if (!reply) return std::unexpected(reply.error());
  const gchar* path = nullptr;
  g_variant_get(reply->get(), "(&o)", &path);
  return std::string(path);
}

// The session this process belongs to: by its process id, else the session named in
// XDG_SESSION_ID, else the user's display session (a process started outside any session,
// such as a user service, still belongs to the user's graphical session).
std::expected<std::string, std::string> find_session(GDBusConnection* bus) {
  auto by_pid =
      object_path_of(call_sync(bus, kLogind, kLogindPath, kManager, "GetSessionByPID",
                               g_variant_new("(u)", static_cast<guint32>(getpid())), "(o)"));
  if (by_pid) return by_pid;
  if (const char* id = g_getenv("XDG_SESSION_ID"); id != nullptr && *id != '\0') {
    auto named = object_path_of(call_sync(bus, kLogind, kLogindPath, kManager, "GetSession",
                                          g_variant_new("(s)", id), "(o)"));
    if (named) return named;
  }
  auto user =
      object_path_of(call_sync(bus, kLogind, kLogindPath, kManager, "GetUser",
                               g_variant_new("(u)", static_cast<guint32>(getuid())), "(o)"));
  if (user) {
    auto display =
        get_property(bus, kLogind, user->c_str(), "org.freedesktop.login1.User", "Display");
    if (display && g_variant_is_of_type(display->get(), G_VARIANT_TYPE("(so)"))) {
      const gchar* id = nullptr;
      const gchar* path = nullptr;
      g_variant_get(display->get(), "(&s&o)", &id, &path);
      if (id != nullptr && *id != '\0') return std::string(path);
    }
  }
  return by_pid;
}

}  // namespace

EventContext::EventContext(GMainContext* context, EventSourceOptions options,
                           SystemEventHandler handler)
    : context_(context), options_(std::move(options)), handler_(std::move(handler)) {}

EventContext::~EventContext() = default;

void EventContext::emit(SystemEvent event) const {
  if (handler_) handler_(event);
}

std::expected<GDBusConnection*, std::string> EventContext::system_bus() {
  if (!system_bus_) system_bus_ = connect(G_BUS_TYPE_SYSTEM, options_.system_bus_address);
  if (!*system_bus_) return std::unexpected(system_bus_->error());
  return system_bus_->value().get();
}

std::expected<GDBusConnection*, std::string> EventContext::session_bus() {
  if (!session_bus_) session_bus_ = connect(G_BUS_TYPE_SESSION, options_.session_bus_address);
  if (!*session_bus_) return std::unexpected(session_bus_->error());
  return session_bus_->value().get();
}

std::expected<std::string, std::string> EventContext::logind_session() {
  if (!logind_session_) {
    auto bus = system_bus();
    logind_session_ = bus ? find_session(*bus) : std::unexpected(bus.error());
  }
  return *logind_session_;
}

std::expected<XLink*, std::string> EventContext::x_display() {
  if (!x_link_) x_link_ = XLink::open(context_, options_.display);
  if (!*x_link_) return std::unexpected(x_link_->error());
  return x_link_->value().get();
}

void EventContext::drain_x() {
  if (x_link_ && *x_link_) x_link_->value()->drain();
}

void EventContext::settle() {
  for (auto* bus : {&system_bus_, &session_bus_}) {
    if (*bus && **bus) {
      (void)call_sync((*bus)->value().get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                      "org.freedesktop.DBus", "GetId", nullptr, "(s)");
    }
  }
}

FdWatch::FdWatch(GMainContext* context, int fd, GIOCondition condition,
                 std::function<void(GIOCondition)> callback)
    : callback_(std::move(callback)), source_(g_unix_fd_source_new(fd, condition)) {
  g_source_set_callback(source_.get(), as_source_func(&FdWatch::dispatch), this, nullptr);
  g_source_attach(source_.get(), context);
}

gboolean FdWatch::dispatch(gint, GIOCondition condition, gpointer self) {
  static_cast<FdWatch*>(self)->callback_(condition);
  return G_SOURCE_CONTINUE;
}

SignalSubscription::SignalSubscription(SignalSubscription&& other) noexcept
    : bus_(std::exchange(other.bus_, nullptr)), id_(std::exchange(other.id_, 0)) {}

SignalSubscription& SignalSubscription::operator=(SignalSubscription&& other) noexcept {
  if (this != &other) {
    if (bus_ != nullptr && id_ != 0) g_dbus_connection_signal_unsubscribe(bus_, id_);
    bus_ = std::exchange(other.bus_, nullptr);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

SignalSubscription::~SignalSubscription() {
  if (bus_ != nullptr && id_ != 0) g_dbus_connection_signal_unsubscribe(bus_, id_);
}

namespace {

using SignalCallback = std::function<void(GVariant*)>;

void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
               GVariant* parameters, gpointer data) {
  (*static_cast<SignalCallback*>(data))(parameters);
}

void free_signal_callback(gpointer data) {
  delete static_cast<SignalCallback*>(data);
}

}  // namespace

SignalSubscription subscribe_signal(GDBusConnection* bus, const char* sender, const char* interface,
                                    const char* member, const char* path, const char* arg0,
                                    std::function<void(GVariant* parameters)> callback) {
  guint id = g_dbus_connection_signal_subscribe(
      bus, sender, interface, member, path, arg0, G_DBUS_SIGNAL_FLAGS_NONE, &on_signal,
      new SignalCallback(std::move(callback)), &free_signal_callback);
  return SignalSubscription(bus, id);
}

std::expected<GVariantPtr, std::string> call_sync(GDBusConnection* bus, const char* name,
                                                  const char* path, const char* interface,
                                                  const char* method, GVariant* parameters,
                                                  const char* reply_type) {
  GError* raw = nullptr;
  GVariant* reply =
      g_dbus_connection_call_sync(bus, name, path, interface, method, parameters,
                                  reply_type != nullptr ? G_VARIANT_TYPE(reply_type) : nullptr,
                                  G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &raw);
  if (reply == nullptr) return std::unexpected(remote_error_text(GErrorPtr(raw).get()));
  return GVariantPtr(reply);
}

std::expected<GVariantPtr, std::string> get_property(GDBusConnection* bus, const char* name,
                                                     const char* path, const char* interface,
                                                     const char* property) {
  auto reply = call_sync(bus, name, path, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", interface, property), "(v)");
  if (!reply) return std::unexpected(reply.error());
  GVariant* value = nullptr;
  g_variant_get(reply->get(), "(v)", &value);
  return GVariantPtr(value);
}

bool name_has_owner(GDBusConnection* bus, const char* name) {
  auto reply = call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name), "(b)");
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply->get(), "(b)", &owned);
  return owned != FALSE;
}

std::optional<GVariantPtr> changed_property(GDBusConnection* bus, GVariant* parameters,
                                            const char* name, const char* path,
                                            const char* interface, const char* property) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return std::nullopt;
  const gchar* changed_interface = nullptr;
  GVariant* changed = nullptr;
  const gchar** invalidated = nullptr;
  g_variant_get(parameters, "(&s@a{sv}^a&s)", &changed_interface, &changed, &invalidated);
  GVariantPtr changed_owner(changed);
  GMallocPtr<const gchar*> invalidated_owner(invalidated);
  if (g_strcmp0(changed_interface, interface) != 0) return std::nullopt;
  if (GVariant* value = g_variant_lookup_value(changed, property, nullptr))
    return GVariantPtr(value);
  for (const gchar** entry = invalidated; entry != nullptr && *entry != nullptr; ++entry) {
    if (g_strcmp0(*entry, property) == 0) {
      auto value = get_property(bus, name, path, interface, property);
      if (value) return std::move(*value);
      return std::nullopt;
    }
  }
  return std::nullopt;
}

PropertyWatch watch_property(GDBusConnection* bus, const char* name, const std::string& path,
                             const char* interface, const char* property, const GVariantType* type,
                             std::function<void(GVariant* value)> changed) {
  PropertyWatch watch;
  watch.subscription = subscribe_signal(
      bus, name, "org.freedesktop.DBus.Properties", "PropertiesChanged", path.c_str(), interface,
      [bus, name = std::string(name), path, interface = std::string(interface),
       property = std::string(property), type, changed = std::move(changed)](GVariant* parameters) {
        auto value = changed_property(bus, parameters, name.c_str(), path.c_str(),
                                      interface.c_str(), property.c_str());
        if (value && g_variant_is_of_type(value->get(), type)) changed(value->get());
      });
  if (auto value = get_property(bus, name, path.c_str(), interface, property);
      value && g_variant_is_of_type(value->get(), type)) {
    watch.now = std::move(*value);
  }
  return watch;
}

}  // namespace skydrift::linux_events
