// Panel: the managed panel state. It holds the settings record and its file path together with
// the panel window's own fields; one mutex guards all of it and is held across a settings save.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "main/settings.hpp"
#include "platform/types.hpp"

namespace skydrift {

using PanelClock = std::chrono::steady_clock;

// The open in progress, between the click and panel_ready.
struct PanelOpen {
  std::uint64_t seq = 0;
  std::string source;  // "click", "first run" or "second launch"
  PanelClock::time_point started;
  std::optional<Rect> icon_rect;  // given with a click only
  bool cold = false;              // the app had no web engine process when it began
  std::optional<double> made_ms;  // absent while the window is being made
  std::uint32_t user_time = 0;    // the X time of the click, for the focus; 0 without one
  // The notification area, read on the window's worker while the page loads (its inner value
  // absent when unknown); absent until then.
  std::optional<std::optional<Rect>> tray_area;
};

// One open that reached panel_ready; the self-test prints them.
struct OpenRecord {
  std::uint64_t seq = 0;
  std::string source;
  bool cold = false;
  PanelClock::time_point started;
  std::optional<double> made_ms;
  double ready_ms = 0;
  double shown_ms = 0;
  std::optional<double> painted_ms;
  bool focus_taken = false;
};

inline constexpr std::size_t kOpenRecordsKept = 12;

struct Panel {
  Panel(Settings loaded, std::optional<std::filesystem::path> path)
      : settings(std::move(loaded)), settings_path(std::move(path)) {}

  // Guards every field below. Lock order: the driver's lock, then this, then `Shows`.
  mutable std::mutex mutex;
  Settings settings;
  std::optional<std::filesystem::path> settings_path;  // absent: nothing is read or written

  std::uint64_t opens_since_launch = 0;
  std::optional<PanelOpen> open;
  std::vector<OpenRecord> records;            // oldest first, at most kOpenRecordsKept
  std::string last_place;                     // the last placement line
  std::optional<std::string> label;           // the current panel window, "panel-{seq}"
  std::optional<std::string> deferred_label;  // its destroy waits for a show window
  std::optional<PanelClock::time_point> hidden_at;
  nlohmann::json fonts;      // from panel_hello
  nlohmann::json layout;     // from the last panel_painted
  std::optional<Rect> rect;  // the shown panel's client area, for the outside-click test
  bool shown = false;
};

}  // namespace skydrift
