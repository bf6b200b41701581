// The state object the panel page draws: the settings, the login item, the theme, the next
// full hour and the pomodoro. Also the reply of panel_set and panel_action.
#pragma once

#include <ctime>
#include <nlohmann/json.hpp>
#include <optional>
#include <skydrift/schedule/schedule.hpp>
#include <string>

#include "main/settings.hpp"

namespace skydrift {

inline constexpr const char* kPanelVersion = "1.0.0";

struct PanelFacts {
  bool login = false;  // the login item is on now
  bool dark = false;   // the apps' theme is dark
  std::string next_hour;
  std::optional<schedule::PomodoroView> pomodoro;  // none while the driver does not run
};

nlohmann::json panel_state_object(const Settings& settings, const PanelFacts& facts);

// The next full hour after `now` in the user's locale, without seconds ("15:00", "3:00 PM").
std::string next_hour_text(std::time_t now);

}  // namespace skydrift
