// The monitors: RandR tells of every output, mode or screen-size change. A reconfiguration
// sends a burst of notices; they are told as one change once the burst is read.
#include <X11/extensions/Xrandr.h>
#include <fmt/format.h>

#include "platform/linux/events/providers.hpp"
#include "platform/linux/events/x_link.hpp"

namespace skydrift::linux_events {
namespace {

// Folds a burst of RandR events into one look_changed. start() selects the events and registers a
// listener on the shared X link; the listener calls tell_soon(), which queues an idle source, and
// tell() emits when that source runs. idle_ links the two: while it is set a telling is pending,
// so ten notices read before the loop goes idle give one event.
class MonitorsLook final : public EventProvider {
 public:
  std::vector<std::string_view> counted() const override { return {"look changed"}; }
  // A pending idle source holds a bare `this`, so it must be destroyed before the object goes. The
  // unref drops the reference kept in idle_.
  ~MonitorsLook() override {
    if (idle_ != nullptr) {
      g_source_destroy(idle_);
      g_source_unref(idle_);
    }
  }

  std::expected<void, std::string> start(EventContext& context) override {
    auto link = context.x_display();
    if (!link) return std::unexpected(fmt::format("look notices: {}", link.error()));
    context_ = &context;
    Display* display = (*link)->display();
    int error_base = 0;
    if (!XRRQueryExtension(display, &event_base_, &error_base)) {
      return std::unexpected(std::string("look notices: the X server has no RandR extension"));
    }
    XRRSelectInput(display, (*link)->root(),
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    listener_ = std::make_shared<XLink::Listener>([this](const XEvent& event) {
      // Extension events are numbered from a base the server assigns: with base 89,
      // RRScreenChangeNotify is 89 and RRNotify is 90. CRTC and output changes both arrive as
      // RRNotify.
      if (event.type == event_base_ + RRScreenChangeNotify) {
        // Refreshes the screen size Xlib caches for this Display, which would otherwise stay at
        // the old value.
        XRRUpdateConfiguration(const_cast<XEvent*>(&event));
        tell_soon();
      } else if (event.type == event_base_ + RRNotify) {
        tell_soon();
      }
    });
    (*link)->listen(listener_);
    return {};
  }

 private:
  void tell_soon() {
    if (idle_ != nullptr) return;
    // Idle sources have a lower priority than the link's socket source, so X events ready to be
    // read go first.
    idle_ = g_idle_source_new();
    g_source_set_callback(idle_, &MonitorsLook::tell, this, nullptr);
    g_source_attach(idle_, context_->main_context());
  }

  static gboolean tell(gpointer self) {
    auto* provider = static_cast<MonitorsLook*>(self);
    g_source_unref(provider->idle_);
    // Cleared before the emit, so a change noticed from then on can queue a new telling.
    provider->idle_ = nullptr;
    provider->context_->emit(SystemEvent::look_changed);
    return G_SOURCE_REMOVE;
  }

  EventContext* context_ = nullptr;
  int event_base_ = 0;
  GSource* idle_ = nullptr;
  std::shared_ptr<XLink::Listener> listener_;
};

}  // namespace

std::unique_ptr<EventProvider> make_monitors_look_provider() {
  return std::make_unique<MonitorsLook>();
}

}  // namespace skydrift::linux_events
