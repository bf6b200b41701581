// The screensaver starting and ending. The desktop's org.freedesktop.ScreenSaver service
// announces it with ActiveChanged; without that service, the X server's own screensaver
// (the MIT-SCREEN-SAVER extension) sends notices. Either way the handler is only told to
// look: whether it runs is the facts' answer, as it is for the away facts.
#include <X11/extensions/scrnsaver.h>
#include <fmt/format.h>

#include "platform/linux/events/providers.hpp"
#include "platform/linux/events/x_link.hpp"

namespace skydrift::linux_events {
namespace {

constexpr const char* kService = "org.freedesktop.ScreenSaver";

class Screensaver final : public EventProvider {
 public:
  std::vector<std::string_view> counted() const override {
    return {"screensaver on", "screensaver off"};
  }
  std::expected<void, std::string> start(EventContext& context) override {
    context_ = &context;
    std::string bus_error;
    if (auto bus = context.session_bus(); bus) {
      // Subscribed even when the service is not there yet; it may come with the desktop.
      changed_ =
          subscribe_signal(*bus, kService, kService, "ActiveChanged", nullptr, nullptr,
                           [this](GVariant*) { context_->emit(SystemEvent::screensaver_check); });
      if (name_has_owner(*bus, kService)) return {};
      bus_error = fmt::format("no {} on the session bus", kService);
    } else {
      bus_error = bus.error();
    }
    auto link = context.x_display();
    if (!link)
      return std::unexpected(
          fmt::format("screensaver notices: {}, and {}", bus_error, link.error()));
    Display* display = (*link)->display();
    int error_base = 0;
    if (!XScreenSaverQueryExtension(display, &event_base_, &error_base)) {
      return std::unexpected(fmt::format(
          "screensaver notices: {}, and the X server has no screensaver extension", bus_error));
    }
    XScreenSaverSelectInput(display, (*link)->root(), ScreenSaverNotifyMask);
    listener_ = std::make_shared<XLink::Listener>([this](const XEvent& event) {
      if (event.type == event_base_ + ScreenSaverNotify)
        context_->emit(SystemEvent::screensaver_check);
    });
    (*link)->listen(listener_);
    return {};
  }

 private:
  EventContext* context_ = nullptr;
  SignalSubscription changed_;
  int event_base_ = 0;
  std::shared_ptr<XLink::Listener> listener_;
};

}  // namespace

std::unique_ptr<EventProvider> make_screensaver_provider() {
  return std::make_unique<Screensaver>();
}

}  // namespace skydrift::linux_events
