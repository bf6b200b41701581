/*
 * Gathers a snapshot of the running app for the self-test report. fill_report_facts takes the
 * panel, the tray and the schedule from one helper each, and adds the build identity and the log
 * lines itself. Parts that do not exist yet are tolerated: without a Panel its section stays as
 * the caller passed it, and without a driver the schedule facts simply lack the status lines.
 */
#include "main/self_test_part.hpp"

#include <filesystem>
#include <skydrift/schedule/driver.hpp>
#include <system_error>

#include "modes/app_log.hpp"
#include "modes/event_counts.hpp"
#include "modes/first_frames.hpp"
#include "modes/schedule_lines.hpp"
#include "panel/panel.hpp"
#include "skydrift/build_identity.hpp"
#include "tray/tray_icon.hpp"

namespace skydrift {

namespace {

PanelReportFacts panel_facts(App& app, Panel& panel) {
  PanelReportFacts facts;
  {
    // Held for the whole block, so the settings, layout and open records all come from the same
    // moment.
    std::lock_guard lock(panel.mutex);
    const Settings& s = panel.settings;
    std::error_code error;
    // With an error_code, a failed lookup gives false instead of throwing. Without a settings path
    // the disk is not asked.
    facts.settings_kept =
        panel.settings_path && std::filesystem::exists(*panel.settings_path, error);
    facts.mode = s.mode;
    facts.enabled = s.enabled;
    facts.work = s.pomodoro_work_minutes;
    facts.brk = s.pomodoro_break_minutes;
    facts.random_from = s.random_from_minutes;
    facts.random_to = s.random_to_minutes;
    facts.muted = s.muted;
    facts.open_at_login = s.open_at_login;
    facts.fonts = panel.fonts;
    facts.layout = panel.layout;
    facts.last_place = panel.last_place;
    for (const auto& r : panel.records) {
      facts.records.push_back(
          {r.source, r.cold, r.made_ms, r.ready_ms, r.shown_ms, r.painted_ms, r.focus_taken});
    }
  }
  // Asked without the lock: the login item reads files of its own.
  if (const auto dark = app.ports().facts.apps_theme()) {
    facts.apps_theme_dark = *dark;
  } else {
    facts.apps_theme_unread = dark.error();
  }
  const auto present = app.ports().login_item.is_enabled();
  // False both when the login item is off and when it could not be queried.
  facts.login_item_present = present && *present;
  facts.login_item_place = app.ports().login_item.place();
  return facts;
}

TrayReportFacts tray_facts(App& app) {
  TrayReportFacts facts;
  facts.style = std::string(kTrayIconStyle);
  // Slot and DPI come from a single reading of the taskbar scale, so they agree with each other.
  const auto [slot, dpi] = tray_slot_and_dpi(app.ports().tray.taskbar_scale());
  facts.slot = slot;
  facts.dpi = dpi;
  facts.taskbar_light = app.ports().facts.taskbar_theme_light();
  if (auto text = tray_icon_text_state().last(); !text.empty()) facts.icon_text = std::move(text);
  return facts;
}

// The schedule's part of the report (no driver yet: the one line that says so).
std::vector<std::string> app_schedule_lines(App& app) {
  ScheduleFacts facts;
  if (const auto* slot = driver().get(); slot && *slot) {
    double minutes = 0;
    if (const auto* at = launched_at().get()) {
      // Minutes since launch, with a fraction: 90 seconds give 1.5. The steady clock does not jump
      // when the system time is changed. Without a recorded launch the value stays 0.
      minutes = std::chrono::duration<double>(std::chrono::steady_clock::now() - *at).count() / 60;
    }
    facts.driver_status = (*slot)->status_lines(minutes);
  }
  const ShowCounts& counts = app_log().show_counts();
  // Each counter is loaded on its own, so the four numbers need not belong to one instant.
  facts.played = counts.played.load();
  facts.skipped_for_show = counts.skipped_for_show.load();
  facts.skipped_for_quiet = counts.skipped_for_quiet.load();
  facts.not_played = counts.not_played.load();
  facts.first_frames = first_frames().values();
  facts.event_summary = event_counts().summary();
  facts.notification_state = app.ports().facts.notification_state();
  if (app.parts().report_words) facts.words = app.parts().report_words;
  return schedule_lines(facts);
}

}  // namespace

void fill_report_facts(App& app, SelfTestReportInput& input) {
  input.build_identity = kBuildIdentity;
  if (Panel* panel = app.state().try_get<Panel>()) input.panel = panel_facts(app, *panel);
  input.tray = tray_facts(app);
  input.schedule_lines = app_schedule_lines(app);
  input.log_lines = app_log().all_lines();
}

}  // namespace skydrift
