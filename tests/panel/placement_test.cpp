// The panel's place next to the tray icon: one row per taskbar layout.
#include "panel/placement.hpp"

#include <gtest/gtest.h>

#include <string>

namespace skydrift {
namespace {

const PanelGap kWindows11 = windows_panel_gap(22631);
const PanelGap kWindows10 = windows_panel_gap(19045);
const PanelGap kLinux{12, "Linux"};

struct Case {
  std::string name;
  Monitor monitor;
  std::optional<Rect> icon;
  std::optional<Rect> tray;
  PanelGap gap;
  PanelPlacement expected;
};

Monitor monitor(Rect bounds, Rect work, double scale = 1.0) {
  return Monitor{"", bounds, scale, work};
}

const Rect kFullHd{0, 0, 1920, 1080};

class Placement : public ::testing::TestWithParam<Case> {};

TEST_P(Placement, PutsThePanelWhereTheTaskbarAndTheIconSay) {
  const Case& c = GetParam();
  EXPECT_EQ(place_panel({c.monitor, c.icon, c.tray, c.gap}).placement, c.expected);
}

using E = TaskbarEdge;

INSTANTIATE_TEST_SUITE_P(
    Layouts, Placement,
    ::testing::Values(
        // 516 x 759 and 18 px above the work area's bottom; centred on the icon.
        Case{"Bottom11At150Centred",
             monitor({0, 0, 2560, 1440}, {0, 0, 2560, 1368}, 1.5),
             Rect{1200, 1386, 36, 36},
             std::nullopt,
             kWindows11,
             {1218 - 258, 1368 - 18 - 759, 516, 759, E::Bottom}},
        // Centring would come closer than 18 px to the right side: clamped there.
        Case{"Bottom11At150Clamped",
             monitor({0, 0, 2560, 1440}, {0, 0, 2560, 1368}, 1.5),
             Rect{2500, 1386, 36, 36},
             std::nullopt,
             kWindows11,
             {2560 - 18 - 516, 591, 516, 759, E::Bottom}},
        // Windows 10 at 100 %: touching the taskbar.
        Case{"Bottom10At100",
             monitor(kFullHd, {0, 0, 1920, 1040}),
             Rect{1700, 1045, 24, 30},
             std::nullopt,
             kWindows10,
             {1712 - 172, 1040 - 506, 344, 506, E::Bottom}},
        Case{"Left",
             monitor(kFullHd, {60, 0, 1860, 1080}),
             Rect{15, 500, 30, 30},
             std::nullopt,
             kLinux,
             {72, 515 - 253, 344, 506, E::Left}},
        // Centred on the icon along the edge, clamped into the work area.
        Case{"Right",
             monitor(kFullHd, {0, 0, 1860, 1080}),
             Rect{1875, 900, 30, 30},
             std::nullopt,
             kWindows10,
             {1860 - 344, 1080 - 506, 344, 506, E::Right}},
        Case{"Top",
             monitor(kFullHd, {0, 40, 1920, 1040}),
             Rect{1000, 5, 30, 30},
             std::nullopt,
             kWindows10,
             {1015 - 172, 40, 344, 506, E::Top}},
        // Auto-hiding: the nearest monitor edge, within an eighth of the smaller side (135).
        Case{"AutoHideNearTheBottom",
             monitor(kFullHd, kFullHd),
             Rect{1000, 1060, 20, 20},
             std::nullopt,
             kWindows10,
             {1010 - 172, 1080 - 506, 344, 506, E::Bottom}},
        Case{"AutoHideNearTheRight",
             monitor(kFullHd, kFullHd),
             Rect{1900, 490, 20, 20},
             std::nullopt,
             kWindows10,
             {1920 - 344, 500 - 253, 344, 506, E::Right}},
        Case{"AutoHideAtAnEighth",
             monitor(kFullHd, kFullHd),
             Rect{1000, 935, 20, 20},
             std::nullopt,
             kWindows10,
             {1010 - 172, 1080 - 506, 344, 506, E::Bottom}},
        Case{"AutoHideBeyondAnEighth",
             monitor(kFullHd, kFullHd),
             Rect{1000, 934, 20, 20},
             std::nullopt,
             kWindows10,
             {1920 - 344, 1080 - 506, 344, 506, E::Bottom}},
        Case{"AutoHideWithoutAnIcon",
             monitor(kFullHd, kFullHd),
             std::nullopt,
             std::nullopt,
             kWindows10,
             {1920 - 344, 1080 - 506, 344, 506, E::Bottom}},
        // An icon farther from the edge than the taskbar is thick: the work area's corner.
        Case{"IconAboveTheTaskbar",
             monitor(kFullHd, {0, 0, 1920, 1040}),
             Rect{900, 890, 20, 20},
             std::nullopt,
             kLinux,
             {1920 - 12 - 344, 1040 - 12 - 506, 344, 506, E::Bottom}},
        Case{"NarrowWorkArea",
             monitor({0, 0, 300, 1080}, {0, 0, 300, 1040}),
             Rect{140, 1050, 20, 20},
             std::nullopt,
             kLinux,
             {12, 522, 344, 506, E::Bottom}},
        // The Linux rule: 12 CSS px from the work area's edges, scaled.
        Case{"LinuxAt100",
             monitor(kFullHd, {0, 0, 1920, 1040}),
             Rect{1000, 1048, 24, 24},
             std::nullopt,
             kLinux,
             {1012 - 172, 1040 - 12 - 506, 344, 506, E::Bottom}},
        Case{"LinuxAt200",
             monitor({0, 0, 3840, 2160}, {0, 0, 3840, 2080}, 2.0),
             Rect{3700, 2096, 48, 48},
             std::nullopt,
             kLinux,
             {3840 - 24 - 688, 2080 - 24 - 1012, 688, 1012, E::Bottom}},
        // A work area shorter than the panel and both gaps: the panel takes the work area's
        // height less the gaps, so all of it is on the screen and the dock and its icon stay
        // uncovered (the page scrolls).
        Case{"ShortWorkAreaBottomDock",
             monitor({0, 0, 800, 480}, {0, 0, 800, 440}),
             Rect{770, 448, 24, 24},
             std::nullopt,
             kLinux,
             {800 - 12 - 344, 12, 344, 440 - 24, E::Bottom}},
        Case{"ShortWorkAreaTopDock",
             monitor({0, 0, 800, 480}, {0, 40, 800, 440}),
             Rect{400, 8, 24, 24},
             std::nullopt,
             kWindows10,
             {412 - 172, 40, 344, 440, E::Top}},
        Case{"ShortWorkAreaLeftDockAt150",
             monitor({0, 0, 1280, 720}, {60, 0, 1220, 720}, 1.5),
             Rect{15, 600, 30, 30},
             std::nullopt,
             kLinux,
             {60 + 18, 18, 516, 720 - 36, E::Left}},
        // Exactly as tall as the panel and both gaps: nothing changes.
        Case{"WorkAreaJustTallEnough",
             monitor({0, 0, 800, 570}, {0, 0, 800, 530}),
             Rect{770, 540, 24, 24},
             std::nullopt,
             kLinux,
             {800 - 12 - 344, 12, 344, 506, E::Bottom}},
        // Without the icon, the right end of the tray area at its middle.
        Case{"TrayAreaAnchor",
             monitor(kFullHd, {0, 0, 1920, 1040}),
             std::nullopt,
             Rect{1500, 1045, 100, 30},
             kWindows10,
             {1600 - 172, 534, 344, 506, E::Bottom}},
        // A second monitor to the right: everything in screen coordinates.
        Case{"SecondMonitor",
             monitor({1920, 0, 1920, 1080}, {1920, 0, 1920, 1040}),
             Rect{2990, 1050, 20, 20},
             std::nullopt,
             kLinux,
             {3000 - 172, 522, 344, 506, E::Bottom}}),
    [](const auto& row) { return row.param.name; });

TEST(PlacementLine, NamesEveryInputTheGapRuleAndTheResult) {
  const auto placed =
      place_panel({monitor({0, 0, 2560, 1440}, {0, 0, 2560, 1368}, 1.5), Rect{2500, 1386, 36, 36},
                   Rect{2300, 1380, 250, 48}, kWindows11});
  EXPECT_EQ(placed.line,
            "monitor 2560x1440 at (0, 0), scale 150%, work area 2560x1368 at (0, 0); icon 36x36 "
            "at (2500, 1386); tray area 250x48 at (2300, 1380); taskbar Bottom; gap 18 px "
            "(Windows 11); panel 516x759 px at (2026, 591)");
  const auto linux_line =
      place_panel({monitor(kFullHd, {0, 0, 1920, 1040}), std::nullopt, std::nullopt, kLinux});
  EXPECT_EQ(linux_line.line,
            "monitor 1920x1080 at (0, 0), scale 100%, work area 1920x1040 at (0, 0); icon "
            "unknown; tray area unknown; taskbar Bottom; gap 12 px (Linux); panel 344x506 px at "
            "(1564, 522)");
}

TEST(PlacementGap, WindowsElevenFromBuild22000) {
  EXPECT_EQ(windows_panel_gap(22000).css_px, 12u);
  EXPECT_EQ(windows_panel_gap(22000).rule, "Windows 11");
  EXPECT_EQ(windows_panel_gap(21999).css_px, 0u);
  EXPECT_EQ(windows_panel_gap(21999).rule, "Windows 10");
}

}  // namespace
}  // namespace skydrift
