// Sleep and wake from logind's PrepareForSleep. A "delay" inhibitor is held while awake, so
// logind waits (up to its InhibitDelayMaxSec) until the sleep notice has been handled, and is
// taken again after the wake.
#include <fmt/format.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include "platform/linux/events/providers.hpp"

namespace skydrift::linux_events {

using linux_common::GErrorPtr;
using linux_common::GObjectPtr;
using linux_common::GVariantPtr;
namespace {

// Turns logind's one boolean signal into two events and ties a file descriptor's lifetime to it.
// start() subscribes, checks that the service answers, then takes the descriptor; after that a
// true flag leads to release() and a false one to inhibit(). Both work on inhibitor_, where -1
// means none is held, so a repeated signal neither takes a second descriptor nor closes one twice.
constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";

class LogindSleep final : public EventProvider {
 public:
  std::vector<std::string_view> counted() const override { return {"sleep", "wake"}; }
  ~LogindSleep() override { release(); }

  // The signal handler keeps `this` and a reference to `context`, so both must outlive the
  // subscription in sleep_.
  std::expected<void, std::string> start(EventContext& context) override {
    auto bus = context.system_bus();
    if (!bus) return std::unexpected(fmt::format("session notices: {}", bus.error()));
    bus_ = *bus;
    sleep_ = subscribe_signal(bus_, kLogind, kManager, "PrepareForSleep", kPath, nullptr,
                              [this, &context](GVariant* parameters) {
                                if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) {
                                  return;
                                }
                                gboolean going = FALSE;
                                g_variant_get(parameters, "(b)", &going);
                                // Closing the descriptor is what lets logind go on to sleep, so
                                // the event is emitted before release().
                                if (going) {
                                  context.emit(SystemEvent::sleep);
                                  release();
                                } else {
                                  context.emit(SystemEvent::wake);
                                  inhibit();
                                }
                              });
    // Subscribing succeeds even when nobody owns the name. This round trip makes start() report an
    // absent logind instead of waiting silently for signals.
    auto reachable =
        call(bus_, {kLogind, kPath, "org.freedesktop.DBus.Peer"}, "Ping", nullptr, nullptr);
    if (!reachable) return std::unexpected(fmt::format("session notices: {}", reachable.error()));
    inhibit();
    return {};
  }

 private:
  // Without the inhibitor (refused, or an older logind) the notice still comes, only later.
  void inhibit() {
    if (inhibitor_ >= 0) return;
    GUnixFDList* fds = nullptr;
    GError* raw = nullptr;
    // Blocks the calling thread for at most 1000 ms. A reply of another type than "(h)" also comes
    // back as null, with the error set.
    GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
        bus_, kLogind, kPath, kManager, "Inhibit",
        g_variant_new("(ssss)", "sleep", "Skydrift", "The schedule pauses while the machine sleeps",
                      "delay"),
        G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, &fds, nullptr, &raw);
    GErrorPtr error(raw);
    GObjectPtr<GUnixFDList> fd_list(fds);
    if (reply == nullptr) return;
    GVariantPtr owned(reply);
    gint32 index = -1;
    // An "h" value is a position in the descriptor list sent along with the reply, not a
    // descriptor: index 0 means the first entry. Hence the range check before the lookup.
    g_variant_get(reply, "(h)", &index);
    if (fd_list && index >= 0 && index < g_unix_fd_list_get_length(fd_list.get())) {
      // The list hands out a duplicate, which this object must close itself. On failure it returns
      // -1, which already means "none held".
      inhibitor_ = g_unix_fd_list_get(fd_list.get(), index, nullptr);
    }
  }

  void release() {
    if (inhibitor_ >= 0) close(inhibitor_);
    inhibitor_ = -1;
  }

  GDBusConnection* bus_ = nullptr;
  SignalSubscription sleep_;
  int inhibitor_ = -1;
};

}  // namespace

std::unique_ptr<EventProvider> make_logind_sleep_provider() {
  return std::make_unique<LogindSleep>();
}

}  // namespace skydrift::linux_events
