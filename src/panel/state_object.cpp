/*
 * Flattens the settings and the facts into one JSON object under fixed keys, and separately writes
 * the coming full hour as text from the local time fields.
 */
#include "panel/state_object.hpp"

#include <fmt/format.h>

#include <cmath>

#include "panel/time_format.hpp"
#include "skydrift/schedule/system.hpp"

namespace skydrift {

nlohmann::json panel_state_object(const Settings& s, const PanelFacts& facts) {
  nlohmann::json pomo = {
      {"run", "ready"}, {"phase", "work"}, {"left", nullptr}, {"ticking", false}};
  if (facts.pomodoro) {
    const auto& view = *facts.pomodoro;
    pomo["run"] = schedule::run_name(view.run);
    pomo["phase"] = schedule::phase_label(view.phase);
    // JSON has no NaN or infinity, so a time left that is not finite goes out as null.
    pomo["left"] = std::isfinite(view.seconds_left) ? nlohmann::json(view.seconds_left) : nullptr;
    pomo["ticking"] = view.ticking;
  }
  return {{"enabled", s.enabled},
          {"mode", s.mode},
          {"muted", s.muted},
          {"work", s.pomodoro_work_minutes},
          {"break", s.pomodoro_break_minutes},
          {"from", s.random_from_minutes},
          {"to", s.random_to_minutes},
          {"login", facts.login},
          {"dark", facts.dark},
          {"nextHour", facts.next_hour},
          {"pomo", std::move(pomo)},
          {"version", kPanelVersion}};
}

std::string next_hour_text(std::time_t now) {
  const auto local_now = schedule::local_fields(now);
  if (!local_now) return "";
  std::tm local = *local_now;
  // At 23:40 this wraps to 0. The date fields stay on the old day, which is harmless as only hours
  // and minutes are written.
  const int hour = (local.tm_hour + 1) % 24;
  local.tm_hour = hour;
  local.tm_min = 0;
  local.tm_sec = 0;
  std::string text = hour_minute_text(local);
  if (text.empty()) return fmt::format("{}:00", hour);
  return text;
}

}  // namespace skydrift
