/*
 * Hands system events to one handler, built from the app's hooks when the first event arrives.
 * Copies of the returned function share the same Bound, so std::call_once builds the handler once
 * for all of them.
 */
#include "main/event_part.hpp"

#include <memory>
#include <mutex>

#include "main/wiring.hpp"
#include "modes/event_handler.hpp"

namespace skydrift {

std::function<void(App&, SystemEvent)> event_part() {
  // Built at the first event, when setup has stored the app handle and the driver.
  struct Bound {
    std::once_flag once;
    SystemEventHandler handler;
  };
  auto bound = std::make_shared<Bound>();
  return [bound](App& app, SystemEvent event) {
    // The hooks keep a reference to the app of this first call, so it must outlive the handler;
    // later calls reuse the handler whatever app they pass.
    std::call_once(bound->once, [&] {
      EventHandlerHooks hooks;
      // Looks the driver up at each call and gives null while none is set.
      hooks.driver = []() -> std::shared_ptr<schedule::Driver> {
        const auto* slot = driver().get();
        return slot ? *slot : nullptr;
      };
      hooks.away_facts = driver_hooks(app).probe;
      hooks.screensaver_running = [&app] { return app.ports().facts.screensaver_running(); };
      if (app.parts().refresh_tray_icon) {
        hooks.refresh_tray_icon = [&app] { return app.parts().refresh_tray_icon(app); };
      }
      bound->handler = make_system_event_handler(std::move(hooks));
    });
    bound->handler(event);
  };
}

}  // namespace skydrift
