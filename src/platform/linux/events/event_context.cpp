/*
 * Opens the connections the providers share, and wraps descriptor watches and D-Bus signal
 * subscriptions in owners that end them. Each connection slot is an optional around an expected:
 * empty means not tried yet, and after the first attempt it keeps either the connection or the
 * error text, so a failure is handed back again without a new attempt. A property notice travels
 * from on_signal through changed_property to the callback given to watch_property. The slots have
 * no lock, so an EventContext must stay on one thread.
 */
#include <glib-unix.h>

#include <chrono>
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

namespace {

// Generous for a loaded machine, and short enough that a dead bus leaves the watcher's answer
// within its 5 s.
constexpr auto kConnectDeadline = std::chrono::milliseconds(2000);

std::expected<GObjectPtr<GDBusConnection>, std::string> connect(GBusType type,
                                                                const std::string& address) {
  // A connection of our own: its signals come to the events context, and nobody else's
  // subscriptions or exit-on-close settings reach it.
  if (!address.empty()) return linux_common::connect_bus(address, kConnectDeadline);
  auto found = linux_common::bus_address(type);
  if (!found) return std::unexpected(found.error());
  return linux_common::connect_bus(*found, kConnectDeadline);
}

}  // namespace

EventContext::EventContext(GMainContext* context, EventSourceOptions options,
                           SystemEventHandler handler)
    : context_(context), options_(std::move(options)), handler_(std::move(handler)) {}

// Defined here because the header only forward-declares XLink, and destroying the unique_ptr in
// x_link_ needs the complete type.
EventContext::~EventContext() = default;

void EventContext::emit(SystemEvent event) const {
  if (handler_) handler_(event);
}

std::expected<GDBusConnection*, std::string> EventContext::system_bus() {
  // The first test asks whether a connection was tried, the second whether it worked. The pointer
  // returned is borrowed: the slot keeps the reference, so callers must not unref it or use it
  // after this EventContext is gone.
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
    // A bus error is stored in this slot as well, so later calls repeat the same text.
    logind_session_ = bus ? linux_common::logind_session(*bus) : std::unexpected(bus.error());
  }
  return *logind_session_;
}

std::expected<XLink*, std::string> EventContext::x_display() {
  if (!x_link_) x_link_ = XLink::open(context_, options_.display);
  if (!*x_link_) return std::unexpected(x_link_->error());
  return x_link_->value().get();
}

void EventContext::drain_x() {
  // Looks at the slot without filling it, so draining never opens a display that no provider asked
  // for.
  if (x_link_ && *x_link_) x_link_->value()->drain();
}

void EventContext::settle() {
  // The bus daemon handles one connection's messages in order, so its reply to GetId means the
  // match rules sent earlier on that connection have been taken. The id itself is of no use here.
  // Slots that were not tried or that failed are skipped.
  for (auto* bus : {&system_bus_, &session_bus_}) {
    if (*bus && **bus) {
      (void)call((*bus)->value().get(),
                 {"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus"}, "GetId",
                 nullptr, "(s)");
    }
  }
}

FdWatch::FdWatch(GMainContext* context, int fd, GIOCondition condition,
                 std::function<void(GIOCondition)> callback)
    : callback_(std::move(callback)), source_(g_unix_fd_source_new(fd, condition)) {
  // GLib keeps the raw this pointer, so an FdWatch must stay at one address; the deleted copy
  // operations also rule out moves. source_ is declared after callback_ and is therefore released
  // first.
  g_source_set_callback(source_.get(), as_source_func(&FdWatch::dispatch), this, nullptr);
  g_source_attach(source_.get(), context);
}

gboolean FdWatch::dispatch(gint, GIOCondition condition, gpointer self) {
  static_cast<FdWatch*>(self)->callback_(condition);
  // The source stays attached and polling is level-triggered: a callback that leaves the
  // descriptor unread is called again at once.
  return G_SOURCE_CONTINUE;
}

// The moved-from object is left with a null bus and id 0, which its destructor takes as nothing to
// unsubscribe.
SignalSubscription::SignalSubscription(SignalSubscription&& other) noexcept
    : bus_(std::exchange(other.bus_, nullptr)), id_(std::exchange(other.id_, 0)) {}

SignalSubscription& SignalSubscription::operator=(SignalSubscription&& other) noexcept {
  // Without this test a self-move would end the live subscription. Otherwise the old one is ended
  // before the new one is taken over.
  if (this != &other) {
    if (bus_ != nullptr && id_ != 0) g_dbus_connection_signal_unsubscribe(bus_, id_);
    bus_ = std::exchange(other.bus_, nullptr);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

SignalSubscription::~SignalSubscription() {
  // bus_ holds no reference, so a subscription has to be destroyed before the connection it was
  // made on.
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
  // GDBus owns this heap copy of the callback and frees it through free_signal_callback some time
  // after the unsubscribe, from the subscribing context. Moving the SignalSubscription does not
  // disturb it.
  guint id = g_dbus_connection_signal_subscribe(
      bus, sender, interface, member, path, arg0, G_DBUS_SIGNAL_FLAGS_NONE, &on_signal,
      new SignalCallback(std::move(callback)), &free_signal_callback);
  return SignalSubscription(bus, id);
}

std::optional<GVariantPtr> changed_property(GDBusConnection* bus, GVariant* parameters,
                                            const char* name, const char* path,
                                            const char* interface, const char* property) {
  // g_variant_get requires a matching format, so a signal of another shape is turned away first.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return std::nullopt;
  const gchar* changed_interface = nullptr;
  GVariant* changed = nullptr;
  const gchar** invalidated = nullptr;
  // The interface name is borrowed from parameters, while @a{sv} yields a new reference, which
  // changed_owner releases on every return.
  g_variant_get(parameters, "(&s@a{sv}^a&s)", &changed_interface, &changed, &invalidated);
  GVariantPtr changed_owner(changed);
  // Only the array is ours: its strings point into the variant.
  GMallocPtr<void> invalidated_owner(static_cast<void*>(invalidated));
  if (g_strcmp0(changed_interface, interface) != 0) return std::nullopt;
  // With a null type the lookup accepts a value of any type, so callers check the type themselves.
  if (GVariant* value = g_variant_lookup_value(changed, property, nullptr))
    return GVariantPtr(value);
  for (const gchar** entry = invalidated; entry != nullptr && *entry != nullptr; ++entry) {
    if (g_strcmp0(*entry, property) == 0) {
      auto value = get_property(bus, {name, path, interface}, property);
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
  // The lambda outlives this call, so it copies the strings; bus and type remain plain pointers
  // and must stay valid as long as the subscription. Passing interface as arg0 filters on the
  // signal's first argument, so notices about the object's other interfaces are not delivered.
  watch.subscription = subscribe_signal(
      bus, name, "org.freedesktop.DBus.Properties", "PropertiesChanged", path.c_str(), interface,
      [bus, name = std::string(name), path, interface = std::string(interface),
       property = std::string(property), type, changed = std::move(changed)](GVariant* parameters) {
        auto value = changed_property(bus, parameters, name.c_str(), path.c_str(),
                                      interface.c_str(), property.c_str());
        // Values of another type are dropped here, so a callback for G_VARIANT_TYPE_INT32 can call
        // g_variant_get_int32 without a check.
        if (value && g_variant_is_of_type(value->get(), type)) changed(value->get());
      });
  if (auto value = get_property(bus, {name, path.c_str(), interface}, property);
      value && g_variant_is_of_type(value->get(), type)) {
    watch.now = std::move(*value);
  }
  return watch;
}

}  // namespace skydrift::linux_events
