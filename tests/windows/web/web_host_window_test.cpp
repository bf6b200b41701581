/*
 * Makes real windows and asks the system what it got: style bits, alpha, placement, painting and
 * the answers to messages. A WebWindowSpec is turned into styles by web_window_styles, then both
 * go to make_host_window with a HostWindowEvents whose callbacks the window's messages set off.
 * The events are passed by pointer and declared before the UniqueHwnd, so they outlive the
 * handle's owner.
 */
#include "platform/windows/shell/web_host_window.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows/common/handles.hpp"

namespace skydrift::win {
namespace {

WebWindowSpec show_spec() {
  WebWindowSpec spec;
  spec.label = "show-1";
  spec.x = 100;
  spec.y = 50;
  spec.width = 400;
  spec.height = 262;
  spec.hidden = true;
  spec.topmost = true;
  spec.transparent = true;
  spec.focusable = false;
  spec.overlay = true;
  return spec;
}

// The real window the system made: its styles as the self-test reads them, hidden, placed at
// the monitor's scale.
TEST(WebHostWindow, ShowHostHasTheOverlayBitsAndIsPlaced) {
  const WebWindowSpec spec = show_spec();
  const WebWindowStyles styles = web_window_styles(spec, windows_build_number());
  HostWindowEvents events;
  std::vector<std::string> logged;
  auto made = make_host_window(spec, styles, &events,
                               [&](std::string line) { logged.push_back(std::move(line)); });
  ASSERT_TRUE(made.has_value()) << made.error();
  UniqueHwnd window(*made);
  const auto ex = static_cast<DWORD>(GetWindowLongPtrW(window.get(), GWL_EXSTYLE));
  for (DWORD bit : {static_cast<DWORD>(WS_EX_LAYERED), static_cast<DWORD>(WS_EX_TRANSPARENT),
                    static_cast<DWORD>(WS_EX_TOPMOST), static_cast<DWORD>(WS_EX_TOOLWINDOW),
                    static_cast<DWORD>(WS_EX_NOACTIVATE)}) {
    EXPECT_EQ(ex & bit, bit) << std::hex << bit;
  }
  EXPECT_FALSE(IsWindowVisible(window.get()));
  BYTE alpha = 0;
  DWORD flags = 0;
  // This call fails on a layered window whose attributes were never set, so it checks more than
  // the WS_EX_LAYERED bit.
  ASSERT_TRUE(GetLayeredWindowAttributes(window.get(), nullptr, &alpha, &flags));
  EXPECT_EQ(alpha, 255);
  EXPECT_TRUE(flags & LWA_ALPHA);
  RECT rect{};
  ASSERT_TRUE(GetWindowRect(window.get(), &rect));
  const double scale = GetDpiForWindow(window.get()) / 96.0;
  // GetWindowRect gives edges, so width and height are differences. At 144 dpi the scale is 1.5,
  // and 100, 50, 400 x 262 becomes 150, 75, 600 x 393.
  EXPECT_EQ(PhysicalRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top),
            physical_rect(spec, scale));
  EXPECT_TRUE(logged.empty());
  EXPECT_FALSE(events.background.has_value());  // a transparent host paints nothing
}

TEST(WebHostWindow, ClosingByTheSystemIsRefusedAndFocusEventsArrive) {
  WebWindowSpec spec;
  spec.label = "panel-1";
  spec.width = 344;
  spec.height = 506;
  spec.skip_taskbar = true;
  spec.background_rgba = 0xF2F2F7FF;
  int resized = 0, deactivated = 0, focused = 0;
  HostWindowEvents events;
  events.resized = [&] { ++resized; };
  events.deactivated = [&] { ++deactivated; };
  events.focused = [&] { ++focused; };
  auto made = make_host_window(spec, web_window_styles(spec, 0), &events, {});
  ASSERT_TRUE(made.has_value()) << made.error();
  UniqueHwnd window(*made);
  SendMessageW(window.get(), WM_CLOSE, 0, 0);
  // The default handling of WM_CLOSE destroys the window, and SendMessageW returns only after the
  // message is handled, so a living window shows that the host kept it from that default.
  EXPECT_TRUE(IsWindow(window.get()));
  SendMessageW(window.get(), WM_ACTIVATE, WA_INACTIVE, 0);
  SendMessageW(window.get(), WM_SETFOCUS, 0, 0);
  SendMessageW(window.get(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(10, 10));
  EXPECT_EQ(deactivated, 1);
  EXPECT_EQ(focused, 1);
  // The system may send size messages of its own, so only a lower bound holds.
  EXPECT_GE(resized, 1);
  const auto ex = static_cast<DWORD>(GetWindowLongPtrW(window.get(), GWL_EXSTYLE));
  EXPECT_EQ(ex & (WS_EX_TOOLWINDOW | WS_EX_LAYERED), static_cast<DWORD>(WS_EX_TOOLWINDOW));
  // The spec's colour is red, green, blue, alpha from the top byte down; the background is a
  // COLORREF, which has red lowest and no alpha, so the last FF is dropped.
  EXPECT_EQ(events.background, RGB(0xF2, 0xF2, 0xF7));
  // The host paints its colour where the webview has not yet.
  ShowWindow(window.get(), SW_SHOWNOACTIVATE);
  // Taken after the window is shown, because a hidden window has no visible region to draw into or
  // read a pixel from.
  WindowDc dc(window.get());
  ASSERT_TRUE(dc);
  EXPECT_EQ(SendMessageW(window.get(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.get()), 0), 1);
  EXPECT_EQ(GetPixel(dc.get(), 5, 5), RGB(0xF2, 0xF2, 0xF7));
  wchar_t title[32] = {};
  GetWindowTextW(window.get(), title, 32);
  EXPECT_STREQ(title, L"Skydrift");
}

}  // namespace
}  // namespace skydrift::win
