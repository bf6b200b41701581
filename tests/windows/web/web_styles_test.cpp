/*
 * Checks the pure calculations behind the web windows, with no window made: web_window_styles
 * turns a spec and a Windows build number into style bits and flags, and physical_rect turns a
 * spec's CSS pixels and a scale into physical pixels. The two spec helpers describe the show and
 * the panel, and the tests vary the build, the scale or the size around them.
 */
#include "platform/windows/shell/web_styles.hpp"

#include <gtest/gtest.h>

#include <initializer_list>

namespace skydrift::win {
namespace {

WebWindowSpec show_spec() {
  WebWindowSpec spec;
  spec.label = "show-1";
  spec.hidden = true;
  spec.frameless = true;
  spec.topmost = true;
  spec.transparent = true;
  spec.focusable = false;
  spec.overlay = true;
  return spec;
}

WebWindowSpec panel_spec() {
  WebWindowSpec spec;
  spec.label = "panel-1";
  spec.width = 344;
  spec.height = 506;
  spec.background_rgba = 0xF2F2F7FF;
  spec.hidden = true;
  spec.frameless = true;
  spec.topmost = true;
  spec.skip_taskbar = true;
  return spec;
}

TEST(WebStyles, ShowWindowIsATransparentClickThroughOverlay) {
  const WebWindowStyles styles = web_window_styles(show_spec(), 22631);
  const DWORD expected = WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST | WS_EX_TOOLWINDOW |
                         WS_EX_NOACTIVATE | WS_EX_NOREDIRECTIONBITMAP;
  EXPECT_EQ(styles.ex_style, expected);
  EXPECT_EQ(styles.style & WS_POPUP, static_cast<DWORD>(WS_POPUP));
  EXPECT_EQ(styles.style & (WS_VISIBLE | WS_CAPTION | WS_THICKFRAME), 0u);
  EXPECT_TRUE(styles.layered_alpha);
  // Build 22631 is Windows 11, where the panel is rounded, so it is the kind of window that rules
  // rounding out here.
  EXPECT_FALSE(styles.round_corners);
  // The go step clears no-activate, app window, tool window and topmost, then sets three of
  // them again: what the composition gives survives it.
  const DWORD after_go =
      (styles.ex_style & 0xF7FBFF77u) | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  // The mask keeps 0x00280020 (layered, transparent, no redirection bitmap); the three bits set
  // again add 0x08000088, which gives the full 0x082800A8.
  EXPECT_EQ(after_go, expected);
}

TEST(WebStyles, PanelIsAToolWindowRoundedOnWindows11Only) {
  // 21999 and 22000 sit on either side of the limit, and build 0 counts as older than Windows 11.
  for (const auto& [build, round] : std::initializer_list<std::pair<std::uint32_t, bool>>{
           {19045, false}, {21999, false}, {22000, true}, {26100, true}, {0, false}}) {
    const WebWindowStyles styles = web_window_styles(panel_spec(), build);
    EXPECT_EQ(styles.ex_style, static_cast<DWORD>(WS_EX_TOPMOST | WS_EX_TOOLWINDOW)) << build;
    EXPECT_EQ(styles.style & WS_VISIBLE, 0u) << build;
    EXPECT_FALSE(styles.layered_alpha) << build;
    EXPECT_EQ(styles.round_corners, round) << build;
  }
}

TEST(WebStyles, PlainWindowTakesFocusAndHasAFrame) {
  WebWindowSpec spec;
  spec.hidden = false;
  spec.frameless = false;
  const WebWindowStyles styles = web_window_styles(spec, 22631);
  EXPECT_EQ(styles.ex_style, 0u);
  EXPECT_EQ(styles.style & WS_VISIBLE, static_cast<DWORD>(WS_VISIBLE));
  EXPECT_EQ(styles.style & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
  // WS_CAPTION alone is the frame meant here: the user can neither drag the edges to a new size
  // nor maximize the window.
  EXPECT_EQ(styles.style & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0u);
}

TEST(WebStyles, GeometryAtEachScale) {
  // The show on a 2560 x 1440 monitor's bottom edge as the show computes it (physical / scale),
  // and the panel's 344 x 506 CSS pixels.
  struct Case {
    double scale;
    // Stays the same in each row because the test divides these numbers by the scale first, while
    // the panel's size is fixed in CSS pixels and grows. At 1.25 its height is 506 * 1.25 = 632.5,
    // rounded up to 633.
    PhysicalRect show;
    PhysicalRect panel;
  };
  for (const Case& c : std::initializer_list<Case>{
           {1.0, {280, 130, 2000, 1310}, {0, 0, 344, 506}},
           {1.25, {280, 130, 2000, 1310}, {0, 0, 430, 633}},
           {1.5, {280, 130, 2000, 1310}, {0, 0, 516, 759}},
           {2.0, {280, 130, 2000, 1310}, {0, 0, 688, 1012}},
       }) {
    WebWindowSpec show = show_spec();
    show.x = 280 / c.scale;
    show.y = 130 / c.scale;
    show.width = 2000 / c.scale;
    show.height = 1310 / c.scale;
    // At 1.5 the width goes in as 1333.33 and has to come back as exactly 2000, so the fractions
    // must survive until the final rounding.
    EXPECT_EQ(physical_rect(show, c.scale), c.show) << c.scale;
    EXPECT_EQ(physical_rect(panel_spec(), c.scale), c.panel) << c.scale;
  }
}

TEST(WebStyles, UnusableScaleCountsAsOneAndSizeIsAtLeastAPixel) {
  WebWindowSpec spec = panel_spec();
  EXPECT_EQ(physical_rect(spec, 0.0), (PhysicalRect{0, 0, 344, 506}));
  EXPECT_EQ(physical_rect(spec, -2.0), (PhysicalRect{0, 0, 344, 506}));
  spec.width = 0;
  spec.height = 0.2;
  // The width gives 0 and the height 0.2 * 1.5 = 0.3, which rounds to 0; both are raised to 1.
  EXPECT_EQ(physical_rect(spec, 1.5), (PhysicalRect{0, 0, 1, 1}));
}

}  // namespace
}  // namespace skydrift::win
