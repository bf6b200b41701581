// The login item's launch rule and the answer to a second launch.
#include "main/launch_rules.hpp"

namespace skydrift {

void apply_login_item_rule(const Settings& settings, LoginItem& login_item) {
  if (!settings.login_item_set_on_first_launch) {
    (void)login_item.enable();
  } else if (settings.open_at_login) {
    auto enabled = login_item.is_enabled();
    if (!enabled || !*enabled) (void)login_item.enable();
  }
}

std::function<void(App&, std::vector<std::string>, std::string)> second_launch_part() {
  return [](App& app, const std::vector<std::string>&, const std::string&) {
    if (app.parts().open_panel) app.parts().open_panel(app, "second launch", std::nullopt, 0);
  };
}

}  // namespace skydrift
