// The record of one show and the constants of the show window.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/system_facts.hpp"
#include "platform/types.hpp"

namespace skydrift {

using ShowClock = std::chrono::steady_clock;
using ShowInstant = ShowClock::time_point;

inline constexpr double kVideoWidth = 2016;
inline constexpr double kVideoHeight = 1310;
inline constexpr double kVideoRatio = kVideoWidth / kVideoHeight;
// The page gets this long after go to report its end.
inline constexpr double kPageTimeoutSeconds = 25.741;
inline constexpr std::string_view kWindowTitle = "Skydrift";
inline constexpr std::string_view kNoPauseScreenshot = "no screenshot in the pause";

struct Show {
  std::uint64_t id = 0;
  std::string label;
  bool selftest = false;
  bool made_ahead = false;
  std::optional<double> moment;  // wall-clock seconds since 1970
  ShowInstant started{};
  std::optional<ShowInstant> go_at;
  // Seconds before the moment the show was told to go, and how many shows of the schedule that
  // lead was learnt from (0: the assumed one).
  std::optional<double> go_lead;
  std::size_t go_lead_shows = 0;
  std::optional<double> window_made_ms;
  bool page_ready = false;
  std::optional<double> page_ready_ms;
  // ms since `started` and since `go_at` (0 when unset)
  std::optional<std::pair<double, double>> first_frame_ms;
  std::optional<ShowInstant> first_frame_at;
  std::optional<double> first_frame_wall;
  std::optional<CpuSample> cpu_at_first_frame;
  std::size_t app_processes_at_start = 0;
  NativeWindow hwnd = 0;
  std::optional<Rect> place;
  bool window_made = false;
  bool shown = false;
  std::uint32_t shell_events = 0;
  std::vector<std::pair<ShowInstant, std::uint32_t>> put_back;
  std::vector<std::string> events;
  std::vector<std::string> screen_lines;
  std::vector<std::string> pre_show_lines;
  // The desktop's pixels, or why the screenshot failed; neither when none was taken. (Kept
  // apart: copying a record that held them in an optional std::expected crashed with g++ 12.)
  std::optional<Screenshot> desktop_before;
  std::optional<std::string> desktop_before_error;
  std::vector<std::string> transparency_lines;
  std::string transparency_verdict{kNoPauseScreenshot};
  std::optional<bool> taskbar_over_car;
};

}  // namespace skydrift
