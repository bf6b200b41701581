// The app's tray part: the icon's image at start-up, the menu and click handlers and the
// refresh, reaching `Shows`, the driver, the settings and the panel through the app handle.
#pragma once

#include "main/app.hpp"
#include "tray/tray_menu.hpp"

namespace skydrift {

// Sets tray_image, on_tray_menu, on_tray_click and refresh_tray_icon of `parts`.
void wire_tray_parts(AppParts& parts);

// refresh_tray_icon for this app (the system events watcher counts "look changed" on true).
// The first call also refreshes whenever the notification area changes the icon's slot.
bool refresh_app_tray_icon(App& app);

// The menu handler's hooks for this app.
TrayMenuHooks tray_menu_hooks(App& app);

}  // namespace skydrift
