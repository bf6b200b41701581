#include "panel/state_object.hpp"

#include <fmt/format.h>
#include <langinfo.h>

#include <cmath>

namespace skydrift {

nlohmann::json panel_state_object(const Settings& s, const PanelFacts& facts) {
  nlohmann::json pomo = {
      {"run", "ready"}, {"phase", "work"}, {"left", nullptr}, {"ticking", false}};
  if (facts.pomodoro) {
    const auto& view = *facts.pomodoro;
    pomo["run"] = schedule::run_name(view.run);
    pomo["phase"] = schedule::phase_label(view.phase);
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

namespace {

// The locale's time format without its seconds.
std::string hour_minute_format() {
  std::string format = nl_langinfo(T_FMT);
  auto replace = [&format](std::string_view from, std::string_view to) {
    for (auto at = format.find(from); at != std::string::npos; at = format.find(from, at)) {
      format.replace(at, from.size(), to);
      at += to.size();
    }
  };
  replace("%r", "%I:%M:%S %p");
  replace("%T", "%H:%M:%S");
  replace(":%S", "");
  replace(".%S", "");
  replace("%S", "");
  return format;
}

}  // namespace

std::string next_hour_text(std::time_t now) {
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return "";
  const int hour = (local.tm_hour + 1) % 24;
  local.tm_hour = hour;
  local.tm_min = 0;
  local.tm_sec = 0;
  char text[64] = {};
  const std::string format = hour_minute_format();
  // The format is the locale's own, not the caller's.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const std::size_t written =
      format.empty() ? 0 : std::strftime(text, sizeof text, format.c_str(), &local);
#pragma GCC diagnostic pop
  if (written == 0) {
    return fmt::format("{}:00", hour);
  }
  return text;
}

}  // namespace skydrift
