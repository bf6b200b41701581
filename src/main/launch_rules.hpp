// What start-up and a second launch do with the two launch facilities: the login item's rule
// at every launch, and the running copy's answer to a second copy.
#pragma once

#include "main/app.hpp"
#include "main/settings.hpp"

namespace skydrift {

// On a settings snapshot: the first launch (the flag not set yet) enables the item whatever
// `OpenAtLogin` says; later ones enable it when `OpenAtLogin` holds and the item is off or
// its state cannot be read; `OpenAtLogin` false leaves it alone. Errors of enable are dropped.
void apply_login_item_rule(const Settings& settings, LoginItem& login_item);

// The running copy's `on_second_launch`: opens the panel for "second launch" with no tray
// rectangle (a shown panel comes to the front instead); the arguments are not used.
std::function<void(App&, std::vector<std::string>, std::string)> second_launch_part();

}  // namespace skydrift
