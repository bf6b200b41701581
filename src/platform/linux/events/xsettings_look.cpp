// The look from X: the XSETTINGS manager's settings (GTK's theme, icon theme, Xft/DPI) and
// the root window's resources (Xft.dpi). The manager may come, go and be replaced; a new
// manager announces itself with a MANAGER message on the root window.
#include <X11/Xatom.h>
#include <fmt/format.h>

#include "platform/linux/events/providers.hpp"
#include "platform/linux/events/x_link.hpp"

namespace skydrift::linux_events {
namespace {

class XSettingsLook final : public EventProvider {
 public:
  std::vector<std::string_view> counted() const override { return {"look changed"}; }
  std::expected<void, std::string> start(EventContext& context) override {
    auto link = context.x_display();
    if (!link) return std::unexpected(fmt::format("look notices: {}", link.error()));
    context_ = &context;
    link_ = *link;
    Display* display = link_->display();
    selection_ =
        XInternAtom(display, fmt::format("_XSETTINGS_S{}", DefaultScreen(display)).c_str(), False);
    settings_ = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
    manager_ = XInternAtom(display, "MANAGER", False);
    resources_ = XA_RESOURCE_MANAGER;
    XWindowAttributes root{};
    XGetWindowAttributes(display, link_->root(), &root);
    XSelectInput(display, link_->root(),
                 root.your_event_mask | StructureNotifyMask | PropertyChangeMask);
    follow_manager();
    listener_ = std::make_shared<XLink::Listener>([this](const XEvent& event) { on_event(event); });
    link_->listen(listener_);
    return {};
  }

 private:
  // Watches the current manager's window. The server grab keeps the owner from vanishing
  // between the question and the selection (an error would reach the process's X error
  // handler).
  void follow_manager() {
    Display* display = link_->display();
    XGrabServer(display);
    owner_ = XGetSelectionOwner(display, selection_);
    if (owner_ != None) XSelectInput(display, owner_, PropertyChangeMask | StructureNotifyMask);
    XUngrabServer(display);
    XFlush(display);
  }

  void on_event(const XEvent& event) {
    switch (event.type) {
      case PropertyNotify:
        if ((event.xproperty.window == owner_ && event.xproperty.atom == settings_) ||
            (event.xproperty.window == link_->root() && event.xproperty.atom == resources_)) {
          context_->emit(SystemEvent::look_changed);
        }
        break;
      case ClientMessage:
        if (event.xclient.window == link_->root() && event.xclient.message_type == manager_ &&
            static_cast<Atom>(event.xclient.data.l[1]) == selection_) {
          follow_manager();
          context_->emit(SystemEvent::look_changed);
        }
        break;
      case DestroyNotify:
        if (owner_ != None && event.xdestroywindow.window == owner_) {
          owner_ = None;
          follow_manager();
        }
        break;
      default:
        break;
    }
  }

  EventContext* context_ = nullptr;
  XLink* link_ = nullptr;
  Atom selection_ = None, settings_ = None, manager_ = None, resources_ = None;
  Window owner_ = None;
  std::shared_ptr<XLink::Listener> listener_;
};

}  // namespace

std::unique_ptr<EventProvider> make_xsettings_look_provider() {
  return std::make_unique<XSettingsLook>();
}

}  // namespace skydrift::linux_events
