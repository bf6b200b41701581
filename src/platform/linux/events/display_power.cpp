// The screens going off and coming back. Mutter publishes the power-save mode of its
// monitors as the PowerSaveMode property of org.gnome.Mutter.DisplayConfig; elsewhere the X
// server's DPMS extension (1.2 and later) sends an InfoNotify at every change of the power
// level. Older DPMS servers send nothing, and are reported rather than polled.
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <fmt/format.h>

#include "platform/linux/events/dpms_request.hpp"
#include "platform/linux/events/providers.hpp"
#include "platform/linux/events/x_link.hpp"

namespace skydrift::linux_events {
namespace {

constexpr const char* kMutter = "org.gnome.Mutter.DisplayConfig";
constexpr const char* kMutterPath = "/org/gnome/Mutter/DisplayConfig";
constexpr int kDpmsInfoNotify = 0;  // DPMS 1.2's one generic event

// Off for every power-saving level (standby, suspend, off); nothing for an unknown one.
std::optional<bool> screens_on_for_level(int level) {
  if (level == 0) return true;
  if (level >= 1 && level <= 3) return false;
  return std::nullopt;
}

class DisplayPower final : public EventProvider {
 public:
  std::vector<std::string_view> counted() const override { return {"screens off", "screens on"}; }
  std::expected<void, std::string> start(EventContext& context) override {
    context_ = &context;
    auto bus = context.session_bus();
    if (bus && name_has_owner(*bus, kMutter)) {
      bus_ = *bus;
      auto mode =
          watch_property(bus_, kMutter, kMutterPath, kMutter, "PowerSaveMode", G_VARIANT_TYPE_INT32,
                         [this](GVariant* value) { report(g_variant_get_int32(value)); });
      changes_ = std::move(mode.subscription);
      if (mode.now) on_ = screens_on_for_level(g_variant_get_int32(mode.now->get())).value_or(true);
      return {};
    }
    const std::string mutter_error =
        bus ? fmt::format("no {} on the session bus", kMutter) : bus.error();
    auto link = context.x_display();
    if (!link) {
      return std::unexpected(
          fmt::format("display notices: {}, and {}", mutter_error, link.error()));
    }
    return watch_dpms(**link, mutter_error);
  }

 private:
  std::expected<void, std::string> watch_dpms(XLink& link, const std::string& mutter_error) {
    Display* display = link.display();
    int opcode = 0, event_base = 0, error_base = 0;
    if (!XQueryExtension(display, DPMSExtensionName, &opcode, &event_base, &error_base)) {
      return std::unexpected(
          fmt::format("display notices: {}, and the X server has no DPMS extension", mutter_error));
    }
    int major = 0, minor = 0;
    if (!DPMSGetVersion(display, &major, &minor) || major < 1 || (major == 1 && minor < 2)) {
      return std::unexpected(
          fmt::format("display notices: {}, and DPMS {}.{} of the X server sends no notices",
                      mutter_error, major, minor));
    }
    opcode_ = opcode;
    select_dpms_notices(display, opcode);
    on_ = level_now(display).value_or(true);
    listener_ = std::make_shared<XLink::Listener>([this, display](const XEvent& event) {
      if (event.type != GenericEvent || event.xcookie.extension != opcode_ ||
          event.xcookie.evtype != kDpmsInfoNotify) {
        return;
      }
      if (auto on = level_now(display)) report(*on ? 0 : 3);
    });
    link.listen(listener_);
    return {};
  }

  // DPMS switched off counts as on: the screens then never sleep.
  static std::optional<bool> level_now(Display* display) {
    CARD16 level = 0;
    BOOL enabled = False;
    if (!DPMSInfo(display, &level, &enabled)) return std::nullopt;
    if (!enabled) return true;
    return screens_on_for_level(level);
  }

  void report(int level) {
    auto on = screens_on_for_level(level);
    if (!on || *on == on_) return;
    on_ = *on;
    context_->emit(on_ ? SystemEvent::screens_on : SystemEvent::screens_off);
  }

  EventContext* context_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  SignalSubscription changes_;
  int opcode_ = 0;
  bool on_ = true;
  std::shared_ptr<XLink::Listener> listener_;
};

}  // namespace

std::unique_ptr<EventProvider> make_display_power_provider() {
  return std::make_unique<DisplayPower>();
}

}  // namespace skydrift::linux_events
