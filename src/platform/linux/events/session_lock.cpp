// Lock and unlock of this process's logind session. The Lock/Unlock signals are requests to
// the screen locker; LockedHint is what the locker reports, and what the away probe reads.
// The state told is the hint's, except that a request is told at once and its confirmation
// (the hint following within a few seconds) is not told again. A request the hint never
// follows stops counting after those seconds, as it does for the probe, so it can never hide
// the next lock.
#include <fmt/format.h>

#include <optional>

#include "platform/linux/events/providers.hpp"

namespace skydrift::linux_events {
namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kSession = "org.freedesktop.login1.Session";
constexpr gint64 kConfirmWithinUs = 5'000'000;

class SessionLock final : public EventProvider {
 public:
  std::vector<std::string_view> counted() const override { return {"lock", "unlock"}; }
  std::expected<void, std::string> start(EventContext& context) override {
    auto path = context.logind_session();
    if (!path) return std::unexpected(fmt::format("session notices: {}", path.error()));
    path_ = *path;
    bus_ = *context.system_bus();
    context_ = &context;
    lock_ = subscribe_signal(bus_, kLogind, kSession, "Lock", path_.c_str(), nullptr,
                             [this](GVariant*) { on_request(true); });
    unlock_ = subscribe_signal(bus_, kLogind, kSession, "Unlock", path_.c_str(), nullptr,
                               [this](GVariant*) { on_request(false); });
    auto hint =
        watch_property(bus_, kLogind, path_, kSession, "LockedHint", G_VARIANT_TYPE_BOOLEAN,
                       [this](GVariant* value) { on_hint(g_variant_get_boolean(value) != FALSE); });
    hint_watch_ = std::move(hint.subscription);
    hint_ = told_ = hint.now && g_variant_get_boolean(hint.now->get());
    return {};
  }

 private:
  struct Request {
    bool locked;
    gint64 at;
  };

  // A request the hint did not follow in time: the hint holds again.
  void expire() {
    if (request_ && g_get_monotonic_time() - request_->at >= kConfirmWithinUs) {
      request_.reset();
      told_ = hint_;
    }
  }

  // Told unless the hint already says so and it was told; a repeated request the hint has not
  // confirmed is told again (the probe may have ended the first one meanwhile).
  void on_request(bool locked) {
    expire();
    if (locked == told_ && locked == hint_) return;
    request_ = Request{locked, g_get_monotonic_time()};
    tell(locked);
  }

  void on_hint(bool locked) {
    expire();
    hint_ = locked;
    const bool confirms = request_ && request_->locked == locked;
    request_.reset();
    if (confirms || locked == told_) {
      told_ = locked;
      return;
    }
    tell(locked);
  }

  void tell(bool locked) {
    told_ = locked;
    context_->emit(locked ? SystemEvent::lock : SystemEvent::unlock);
  }

  EventContext* context_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  std::string path_;
  bool hint_ = false;  // LockedHint as last heard
  bool told_ = false;  // the state last told
  std::optional<Request> request_;
  SignalSubscription lock_, unlock_, hint_watch_;
};

}  // namespace

std::unique_ptr<EventProvider> make_session_lock_provider() {
  return std::make_unique<SessionLock>();
}

}  // namespace skydrift::linux_events
