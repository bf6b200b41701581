// The app's panel part: the one PanelWindow over the app's `Panel`, reached from the tray's
// click and menu, the single instance, the first run, the driver, `Shows` and the page commands.
#pragma once

#include <memory>

#include "main/app.hpp"
#include "main/page_commands.hpp"
#include "panel/panel_window.hpp"

namespace skydrift {

// Made at the first call after setup has registered `Panel`; none before.
PanelWindow* app_panel_window(App& app);

// The panel side of the page commands for this app.
std::unique_ptr<PanelCommands> app_panel_commands(App& app);

// Sets open_panel and push_panel_state of `parts` (a second launch opens through open_panel).
void wire_panel_parts(AppParts& parts);

}  // namespace skydrift
