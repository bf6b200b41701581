// The session leaving and regaining the screen: logind's Active property of this process's
// session (false while another session is in the foreground of the seat, or on a remote
// session that is disconnected).
#include <fmt/format.h>

#include "platform/linux/events/providers.hpp"

namespace skydrift::linux_events {
namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kSession = "org.freedesktop.login1.Session";

class SessionActive final : public EventProvider {
 public:
  std::vector<std::string_view> counted() const override {
    return {"session away", "session back"};
  }
  std::expected<void, std::string> start(EventContext& context) override {
    auto path = context.logind_session();
    if (!path) return std::unexpected(fmt::format("session notices: {}", path.error()));
    context_ = &context;
    auto active = watch_property(
        *context.system_bus(), kLogind, *path, kSession, "Active", G_VARIANT_TYPE_BOOLEAN,
        [this](GVariant* value) { set_active(g_variant_get_boolean(value) != FALSE); });
    changes_ = std::move(active.subscription);
    if (active.now) active_ = g_variant_get_boolean(active.now->get()) != FALSE;
    return {};
  }

 private:
  void set_active(bool active) {
    if (active == active_) return;
    active_ = active;
    context_->emit(active ? SystemEvent::session_back : SystemEvent::session_away);
  }

  EventContext* context_ = nullptr;
  bool active_ = true;  // unreadable: assume on the screen, so the first "false" is told
  SignalSubscription changes_;
};

}  // namespace

std::unique_ptr<EventProvider> make_session_active_provider() {
  return std::make_unique<SessionActive>();
}

}  // namespace skydrift::linux_events
