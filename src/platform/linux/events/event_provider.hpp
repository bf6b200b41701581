// What an event provider is, and what the events thread offers every provider: its main
// context, the handler, the two buses, the logind session, the X display. Connections are made
// on first use and shared; a provider that needs none of them opens nothing.
#pragma once

#include <gio/gio.h>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event_source.hpp"
#include "platform/linux/common/dbus.hpp"
#include "platform/linux/common/glib_ptr.hpp"
#include "platform/linux/events/linux_event_source.hpp"

namespace skydrift::linux_events {

class XLink;

class EventContext {
 public:
  EventContext(GMainContext* context, EventSourceOptions options, SystemEventHandler handler);
  ~EventContext();
  EventContext(const EventContext&) = delete;
  EventContext& operator=(const EventContext&) = delete;

  GMainContext* main_context() const { return context_; }
  const EventSourceOptions& options() const { return options_; }
  void emit(SystemEvent event) const;

  // Each bus is connected once, on first use, and waited for at most a few seconds.
  std::expected<GDBusConnection*, std::string> system_bus();
  std::expected<GDBusConnection*, std::string> session_bus();
  // The object path of this process's logind session.
  std::expected<std::string, std::string> logind_session();
  std::expected<XLink*, std::string> x_display();
  // Hands out X events queued by round trips, when the display is open.
  void drain_x();
  // One round trip on every open bus, so the bus has taken every subscription before the
  // watcher answers.
  void settle();

 private:
  GMainContext* context_;
  EventSourceOptions options_;
  SystemEventHandler handler_;
  std::optional<std::expected<linux_common::GObjectPtr<GDBusConnection>, std::string>> system_bus_;
  std::optional<std::expected<linux_common::GObjectPtr<GDBusConnection>, std::string>> session_bus_;
  std::optional<std::expected<std::string, std::string>> logind_session_;
  std::optional<std::expected<std::unique_ptr<XLink>, std::string>> x_link_;
};

// One system source. start runs on the events thread with its context as the thread default;
// an error text becomes one note of the watcher's answer. The provider is destroyed on the
// same thread, before the context's connections close.
class EventProvider {
 public:
  virtual ~EventProvider() = default;
  virtual std::expected<void, std::string> start(EventContext& context) = 0;
  // The names under which the events it gives are counted (EventCounts' names): those are
  // not watched when no provider that gives them started.
  virtual std::vector<std::string_view> counted() const { return {}; }
};

// A file descriptor watched on the events context; the callback runs for each readiness.
class FdWatch {
 public:
  FdWatch(GMainContext* context, int fd, GIOCondition condition,
          std::function<void(GIOCondition)> callback);
  ~FdWatch() = default;
  FdWatch(const FdWatch&) = delete;
  FdWatch& operator=(const FdWatch&) = delete;

 private:
  static gboolean dispatch(gint fd, GIOCondition condition, gpointer self);
  std::function<void(GIOCondition)> callback_;
  linux_common::GSourcePtr source_;
};

// A signal subscription that ends with its owner.
class SignalSubscription {
 public:
  SignalSubscription() = default;
  SignalSubscription(GDBusConnection* bus, guint id) : bus_(bus), id_(id) {}
  SignalSubscription(SignalSubscription&& other) noexcept;
  SignalSubscription& operator=(SignalSubscription&& other) noexcept;
  ~SignalSubscription();

 private:
  GDBusConnection* bus_ = nullptr;
  guint id_ = 0;
};

// Subscribes to a signal; the callback gets the parameters. The subscription delivers on the
// thread-default context of the caller (the events context).
SignalSubscription subscribe_signal(GDBusConnection* bus, const char* sender, const char* interface,
                                    const char* member, const char* path, const char* arg0,
                                    std::function<void(GVariant* parameters)> callback);

// The calls every provider makes (a one-second time-out each; the watcher answers within 5 s).
using linux_common::call;
using linux_common::DBusTarget;
using linux_common::get_property;
using linux_common::name_has_owner;

// A PropertiesChanged of interface: the value of property, when it was sent or invalidated
// (re-read then). Nothing when the property was not part of the notice.
std::optional<linux_common::GVariantPtr> changed_property(GDBusConnection* bus,
                                                          GVariant* parameters, const char* name,
                                                          const char* path, const char* interface,
                                                          const char* property);

// One property of one object, watched: `changed` gets each value of `type` a PropertiesChanged
// brings (re-read when only invalidated). `now` is its value read after subscribing, so a
// change in between is seen twice, never missed; none when unreadable or of another type.
struct PropertyWatch {
  SignalSubscription subscription;
  std::optional<linux_common::GVariantPtr> now;
};
PropertyWatch watch_property(GDBusConnection* bus, const char* name, const std::string& path,
                             const char* interface, const char* property, const GVariantType* type,
                             std::function<void(GVariant* value)> changed);

}  // namespace skydrift::linux_events
