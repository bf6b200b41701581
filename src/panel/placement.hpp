// Where the panel goes: next to the tray icon, against the taskbar's edge of the work area,
// clear of the work area's sides by the platform's gap. A pure function of the monitor, the
// icon, the tray area and the gap, with the one-line account the self-test prints.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system_facts.hpp"
#include "platform/types.hpp"

namespace skydrift {

enum class TaskbarEdge { Bottom, Top, Left, Right };
std::string_view edge_name(TaskbarEdge edge);

struct PanelPlacement {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  TaskbarEdge edge = TaskbarEdge::Bottom;
  friend bool operator==(const PanelPlacement&, const PanelPlacement&) = default;
};

inline constexpr double kPanelCssWidth = 344;
inline constexpr double kPanelCssHeight = 506;

struct PlacementInput {
  Monitor monitor;                // bounds, work area and scale
  std::optional<Rect> icon;       // the tray icon, physical pixels
  std::optional<Rect> tray_area;  // the notification area, when known
  PanelGap gap;
};

struct PlacedPanel {
  PanelPlacement placement;
  std::string line;  // "monitor {}x{} at ({}, {}), scale {:.0}%, ..."
};

PlacedPanel place_panel(const PlacementInput& input);

// The centre of a rectangle, halves toward zero.
Point centre_of(const Rect& rect);

}  // namespace skydrift
