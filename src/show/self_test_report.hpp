// The self-test's report: one text built from the self-test's show record and what the rest
// of the app knows at the show's end (panel, tray icon, schedule, app log).
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/system_facts.hpp"
#include "show/show_record.hpp"
#include "sys/report_words.hpp"

namespace skydrift {

inline constexpr std::string_view kReportFile = "Skydrift-report.txt";
inline constexpr std::size_t kReportLogLines = 200;

struct PanelOpenFacts {
  std::string source;
  bool cold = false;
  std::optional<double> made_ms;
  double ready_ms = 0;
  double shown_ms = 0;
  std::optional<double> painted_ms;
  bool focus_taken = false;
};

// NOLINTNEXTLINE(bugprone-exception-escape): the json member's moves do not throw.
struct PanelReportFacts {
  bool apps_theme_dark = false;
  std::optional<std::string> apps_theme_unread;  // why it could not be read: the fallback
  nlohmann::json fonts;                          // the page's report; null when it never came
  bool settings_kept = false;
  std::string mode;
  bool enabled = false;
  std::uint32_t work = 0, brk = 0, random_from = 0, random_to = 0;
  bool muted = false;
  bool open_at_login = false;
  bool login_item_present = false;
  std::string login_item_place;  // where the platform keeps the login item; may be empty
  nlohmann::json layout;         // null: no line
  std::string last_place;
  std::vector<PanelOpenFacts> records;
};

struct TrayReportFacts {
  std::string style;
  std::uint32_t slot = 0, dpi = 0;
  bool taskbar_light = false;
  std::optional<std::string> icon_text;
};

struct SelfTestReportInput {
  // The words naming the system's facilities; the layout is the report's.
  const ReportWords* words = &windows_report_words();
  std::string build_identity;
  std::string windows_version;
  std::expected<std::string, std::string> web_engine_version;
  Show show;
  nlohmann::json lines;  // show_done's report object
  std::vector<std::string> errors;
  PanelReportFacts panel;
  TrayReportFacts tray;
  std::optional<Rect> window_rect_at_end;
  std::uint32_t ex_style = 0;
  std::optional<CpuSample> cpu_at_end;
  std::uint32_t processors = 1;
  std::vector<std::string> schedule_lines;
  std::vector<std::string> log_lines;  // the whole app log, oldest first
};

// The report, one line feed after each line.
std::string self_test_report(const SelfTestReportInput& input);

// The string elements of `lines[key]` in order; nothing for a missing key or a non-object.
std::vector<std::string> page_lines(const nlohmann::json& lines, const char* key);

}  // namespace skydrift
