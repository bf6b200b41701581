// The look from the settings portal: the colour scheme, the contrast, the accent colour, and
// GNOME's theme keys that the portal passes on.
#include <fmt/format.h>

#include <string_view>

#include "platform/linux/events/providers.hpp"

namespace skydrift::linux_events {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";

bool is_look_setting(std::string_view space, std::string_view key) {
  if (space == "org.freedesktop.appearance") return true;
  return space == "org.gnome.desktop.interface" &&
         (key == "color-scheme" || key == "gtk-theme" || key == "icon-theme" ||
          key == "text-scaling-factor");
}

class PortalLook final : public EventProvider {
 public:
  std::vector<std::string_view> counted() const override { return {"look changed"}; }
  std::expected<void, std::string> start(EventContext& context) override {
    auto bus = context.session_bus();
    if (!bus) return std::unexpected(fmt::format("look notices: {}", bus.error()));
    // The portal may start after us (it is activated on demand); the subscription waits.
    changed_ = subscribe_signal(*bus, kPortal, "org.freedesktop.portal.Settings", "SettingChanged",
                                kPath, nullptr, [&context](GVariant* parameters) {
                                  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) {
                                    return;
                                  }
                                  const gchar* space = nullptr;
                                  const gchar* key = nullptr;
                                  g_variant_get(parameters, "(&s&sv)", &space, &key, nullptr);
                                  if (is_look_setting(space, key)) {
                                    context.emit(SystemEvent::look_changed);
                                  }
                                });
    return {};
  }

 private:
  SignalSubscription changed_;
};

}  // namespace

std::unique_ptr<EventProvider> make_portal_look_provider() {
  return std::make_unique<PortalLook>();
}

}  // namespace skydrift::linux_events
