// Start-up's hooks between the schedule, `Shows`, `Panel` and the ports.
#include "main/wiring.hpp"

#include "main/panel_part.hpp"
#include "main/self_test_part.hpp"
#include "modes/app_log.hpp"
#include "modes/first_frames.hpp"
#include "panel/panel.hpp"
#include "panel/panel_window.hpp"

namespace skydrift {

void log_line(const std::string& line) {
  app_log().append(line);
}

schedule::ScheduleSettings schedule_settings_of(const Settings& s) {
  return {.mode = s.mode,
          .enabled = s.enabled,
          .work_minutes = s.pomodoro_work_minutes,
          .break_minutes = s.pomodoro_break_minutes,
          .random_from = s.random_from_minutes,
          .random_to = s.random_to_minutes};
}

// Each hook holds `app` by reference and looks `Shows` or `Panel` up when it is called, so the
// hooks can be built before either exists, and `app` has to outlive them.
schedule::ScheduleHooks schedule_hooks(App& app) {
  schedule::ScheduleHooks hooks;
  hooks.now = schedule::wall_clock;  // the system clock, as the app log reads it
  // local_offset: the schedule's own, from the same time-zone rules as the app log.
  hooks.is_busy = [&app] {
    Shows* shows = app.state().try_get<Shows>();
    return shows != nullptr && shows->is_busy();
  };
  hooks.quiet = []() -> std::optional<std::string> { return std::nullopt; };
  // The string argument is ignored; only the moment is passed on. A moment that comes before
  // `Shows` exists is dropped, not kept for later.
  hooks.play = [&app](const std::string&, schedule::Instant moment) {
    if (Shows* shows = app.state().try_get<Shows>()) shows->play(moment);
  };
  hooks.log = log_line;
  hooks.switched_on = [&app] {
    if (Panel* panel = app.state().try_get<Panel>()) {
      update_settings(*panel, [](Settings& s) { s.enabled = true; });
    }
  };
  return hooks;
}

schedule::DriverHooks driver_hooks(App& app) {
  schedule::DriverHooks hooks;
  hooks.prepare = [&app](schedule::Instant moment) {
    if (Shows* shows = app.state().try_get<Shows>()) shows->prepare(moment);
  };
  hooks.drop_prepared = [&app] {
    if (Shows* shows = app.state().try_get<Shows>()) shows->drop_prepared();
  };
  hooks.changed = [&app] {
    // push_panel_state is looked at on each call, so it may be set after these hooks are built;
    // while it is empty a change is not pushed.
    if (app.parts().push_panel_state) app.parts().push_panel_state(app);
  };
  hooks.probe = [&app] {
    std::vector<schedule::AwayFact> facts;
    // Asked anew at each probe. Each pair of reason and flag becomes one AwayFact in the same
    // order, facts that are not in force included.
    for (auto& [reason, holds] : app.ports().facts.away_facts()) {
      facts.push_back({.reason = reason, .in_force = holds});
    }
    return facts;
  };
  hooks.log = log_line;
  hooks.lead = [&app] {
    Shows* shows = app.state().try_get<Shows>();
    return shows != nullptr ? shows->go_lead() : 0.0;
  };
  return hooks;
}

ShowsHooks shows_hooks(App& app) {
  ShowsHooks hooks;
  hooks.log = log_line;
  hooks.wall_clock = schedule::wall_clock;
  hooks.note_first_frame = note_first_frame;
  // A panel window whose destroy waited for the show's window goes now.
  hooks.window_making_over = [&app] {
    if (auto* panel_window = app.state().try_get<PanelWindow>()) panel_window->window_making_over();
  };
  // The setting is read at each call, so a change of Mute shows in the next answer; without a
  // `Panel` the answer is "not muted".
  hooks.muted = [&app] {
    Panel* panel = app.state().try_get<Panel>();
    return panel != nullptr && settings_snapshot(*panel).muted;
  };
  hooks.report_facts = [&app](SelfTestReportInput& input) { fill_report_facts(app, input); };
  // Read once, while the hooks are built, unlike the lookups above: report_words has to be set
  // before shows_hooks runs.
  hooks.words = app.parts().report_words;
  return hooks;
}

void watch_page_processes(App& app) {
  app.ports().shell.on_page_gone([&app](const std::string& label, const std::string& reason) {
    // The label's prefix picks the owner: "panel-1" goes to the panel window, any other label to
    // `Shows`. A panel label that finds no panel window is dropped and does not fall through to
    // `Shows`.
    if (label.starts_with("panel-")) {
      if (PanelWindow* panel_window = app_panel_window(app)) panel_window->page_gone(label, reason);
    } else if (Shows* shows = app.state().try_get<Shows>()) {
      shows->page_gone(label, reason);
    }
  });
}

PanelSetHooks panel_set_hooks(App& app) {
  PanelSetHooks hooks;
  hooks.tell_schedule = [](const Settings& settings) {
    // Two tests, because the slot pointer may be null and the driver it points to may be missing.
    // Until both are there the settings are not passed on.
    if (const auto* slot = driver().get(); slot && *slot) {
      (*slot)->apply_settings(schedule_settings_of(settings));
    }
  };
  hooks.set_show_muted = [&app](bool muted) {
    if (Shows* shows = app.state().try_get<Shows>()) shows->set_muted(muted);
  };
  hooks.set_login_item = [&app](bool on) {
    // Errors of the login item are dropped.
    if (on) {
      (void)app.ports().login_item.enable();
    } else {
      (void)app.ports().login_item.disable();
    }
  };
  return hooks;
}

PlayNowHooks app_play_now_hooks() {
  PlayNowHooks hooks;
  hooks.log = log_line;
  hooks.played_now = [] {
    if (const auto* slot = driver().get(); slot && *slot) (*slot)->played_now();
  };
  return hooks;
}

void app_play_now(App& app, std::string_view source) {
  if (Shows* shows = app.state().try_get<Shows>()) {
    request_play_now(*shows, app_play_now_hooks(), source);
  }
}

}  // namespace skydrift
