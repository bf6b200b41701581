// Lock and unlock of this process's logind session: the Lock/Unlock signals (a request to the
// screen locker) and LockedHint (what the locker reports). Both describe one lock, so each
// change of the locked state is told once, whichever arrives first.
#include <fmt/format.h>

#include "platform/linux/events/providers.hpp"

namespace skydrift::linux_events {
namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kSession = "org.freedesktop.login1.Session";

class SessionLock final : public EventProvider {
 public:
  std::expected<void, std::string> start(EventContext& context) override {
    auto path = context.logind_session();
    if (!path) return std::unexpected(fmt::format("session notices: {}", path.error()));
    path_ = *path;
    bus_ = *context.system_bus();
    context_ = &context;
    lock_ = subscribe_signal(bus_, kLogind, kSession, "Lock", path_.c_str(), nullptr,
                             [this](GVariant*) { set_locked(true); });
    unlock_ = subscribe_signal(bus_, kLogind, kSession, "Unlock", path_.c_str(), nullptr,
                               [this](GVariant*) { set_locked(false); });
    auto hint = watch_property(
        bus_, kLogind, path_, kSession, "LockedHint", G_VARIANT_TYPE_BOOLEAN,
        [this](GVariant* value) { set_locked(g_variant_get_boolean(value) != FALSE); });
    hint_ = std::move(hint.subscription);
    locked_ = hint.now && g_variant_get_boolean(hint.now->get());
    return {};
  }

 private:
  void set_locked(bool locked) {
    if (locked == locked_) return;
    locked_ = locked;
    context_->emit(locked ? SystemEvent::lock : SystemEvent::unlock);
  }

  EventContext* context_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  std::string path_;
  bool locked_ = false;
  SignalSubscription lock_, unlock_, hint_;
};

}  // namespace

std::unique_ptr<EventProvider> make_session_lock_provider() {
  return std::make_unique<SessionLock>();
}

}  // namespace skydrift::linux_events
