// The hooks start-up hands to the schedule, its driver, `Shows`, `panel_set` and Play now: each
// one reaches its target through the app handle when it is called.
#pragma once

#include <skydrift/schedule/driver.hpp>
#include <skydrift/schedule/schedule.hpp>
#include <string>
#include <string_view>

#include "main/app.hpp"
#include "main/settings.hpp"
#include "main/settings_store.hpp"
#include "show/play_now.hpp"
#include "show/shows.hpp"

namespace skydrift {

// Appends one line to the app log: the log hook of every part.
void log_line(const std::string& line);

// Mode text, switch, pomodoro minutes and random range.
schedule::ScheduleSettings schedule_settings_of(const Settings& settings);

// The clock and offset of the app log, `Shows` is_busy and play, no quiet reason, the app
// log, and the switch-on hook that saves `Enabled` true.
schedule::ScheduleHooks schedule_hooks(App& app);
// `Shows` prepare and drop_prepared, push_panel_state, the away facts, the app log.
schedule::DriverHooks driver_hooks(App& app);
// The app log, the clock, the first-frame record and the Mute setting for `Shows`.
ShowsHooks shows_hooks(App& app);
// A page process that ends takes its panel window or its show with it (the shell tells).
void watch_page_processes(App& app);
// The driver's apply_settings (when it exists), `Shows` set_muted, the login item.
PanelSetHooks panel_set_hooks(App& app);
// Play now's hooks: the app log and the driver's played_now when the driver runs.
PlayNowHooks app_play_now_hooks();
// Play now from `source` ("tray menu", "panel"); nothing before `Shows` exists.
void app_play_now(App& app, std::string_view source);

}  // namespace skydrift
