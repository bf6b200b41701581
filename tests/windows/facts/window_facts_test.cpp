// Rectangles, z-order, styles and the screenshot on real windows the test makes, and the
// notification area of a taskbar the test stands in for (Wine's has no TrayNotifyWnd).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <initializer_list>

#include "platform/windows/common/handles.hpp"
#include "platform/windows/facts/screenshot.hpp"
#include "platform/windows/facts/window_ops.hpp"

namespace skydrift::windows_facts {
namespace {

// Makes real windows and compares what the window operations, the tray lookup and the screenshot
// report with the layout or colour the test gave them. native turns a window handle into the
// integer form the functions under test take. framed_window returns a window already shown and
// pumped, while the screenshot tests must also wait in on_screen before they take a shot.
// StandInTaskbar puts a Shell_TrayWnd of its own in front of the existing one, so that the lookup
// by class name finds the test's layout.
NativeWindow native(HWND hwnd) {
  return reinterpret_cast<std::uintptr_t>(hwnd);
}

// Handles what is queued for this thread's windows and returns once the queue is empty; it does
// not wait for more.
void pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

// A shown window reaches the screen when the X server has mapped it and Wine has drawn it
// there, later than ShowWindow returns (later still on a busy machine): waits, pumping
// messages, until the screen itself (GetPixel, not the screenshot under test) shows the colour
// at each point.
bool on_screen(std::initializer_list<POINT> points, COLORREF colour) {
  // With no window given, the device context covers the whole screen, so the points are screen
  // coordinates.
  const win::WindowDc screen(nullptr);
  const DWORD deadline = GetTickCount() + 20000;
  for (;;) {
    pump();
    bool all = true;
    // Once a point has the wrong colour, the rest are not read in this round.
    for (const POINT& p : points) all = all && GetPixel(screen.get(), p.x, p.y) == colour;
    if (all) return true;
    // The signed difference stays right when the tick count wraps: at 0xFFFFFFF0 with a deadline
    // of 0x00000010 it is -32, so time is left. Comparing the two directly would give up at once.
    if (static_cast<LONG>(GetTickCount() - deadline) > 0) return false;
    // Sleeps at most 10 ms and wakes early for a message, so paint messages are handled soon and
    // the loop does not spin.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

// A window class of one solid colour, registered once per colour name.
const wchar_t* solid_class(const wchar_t* name, COLORREF colour) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = DefWindowProcW;
  window_class.hInstance = GetModuleHandleW(nullptr);
  // DefWindowProcW fills the background with this brush, which is how the windows get their colour
  // without paint code.
  window_class.hbrBackground = CreateSolidBrush(colour);
  window_class.lpszClassName = name;
  // Registering a name again fails and is ignored, and the class keeps its first colour. A name
  // must therefore not be used with a second colour.
  RegisterClassExW(&window_class);
  // Handing the name back lets the call stand as an argument of CreateWindowExW, which needs the
  // class registered first.
  return name;
}

win::UniqueHwnd framed_window(int x, int y, int width, int height) {
  win::UniqueHwnd window(CreateWindowExW(0, solid_class(L"test-framed", RGB(40, 40, 40)), L"framed",
                                         WS_OVERLAPPEDWINDOW, x, y, width, height, nullptr, nullptr,
                                         GetModuleHandleW(nullptr), nullptr));
  // Shows the window without making it the active one.
  ShowWindow(window.get(), SW_SHOWNOACTIVATE);
  pump();
  return window;
}

TEST(WindowOps, RectanglesOfARealWindow) {
  const auto window = framed_window(100, 80, 420, 300);
  ASSERT_TRUE(window);
  RECT outer{};
  GetWindowRect(window.get(), &outer);
  // RECT holds edges and Rect holds a position and a size: left 100 and right 520 make a width of
  // 420.
  EXPECT_EQ(window_rect(native(window.get())),
            (Rect{outer.left, outer.top, static_cast<std::uint32_t>(outer.right - outer.left),
                  static_cast<std::uint32_t>(outer.bottom - outer.top)}));

  // These are the bounds of the client area, so the window itself has to come out larger by its
  // frame.
  const Rect wanted{150, 120, 333, 222};
  ASSERT_TRUE(set_client_rect(native(window.get()), wanted));
  EXPECT_EQ(client_rect_on_screen(native(window.get())), wanted);
  // The frame stays around the client area.
  const auto frame = window_rect(native(window.get()));
  ASSERT_TRUE(frame);
  EXPECT_LT(frame->y, wanted.y);
  // Equal widths pass as well, so a frame without side borders is accepted; the title bar above is
  // what the check before relies on.
  EXPECT_GT(frame->width, wanted.width - 1);
}

TEST(WindowOps, AWindowThatIsGoneGivesTheFallbacks) {
  HWND gone = nullptr;
  {
    const auto window = framed_window(0, 0, 100, 100);
    // The window is destroyed at the end of this block, while the plain handle keeps its old
    // value.
    gone = window.get();
  }
  EXPECT_FALSE(window_rect(native(gone)));
  EXPECT_FALSE(client_rect_on_screen(native(gone)));
  const auto placed = set_client_rect(native(gone), Rect{0, 0, 10, 10});
  ASSERT_FALSE(placed);
  EXPECT_TRUE(placed.error().starts_with("GetWindowRect: ")) << placed.error();
  // Something must follow the prefix, so the error also carries a reason.
  EXPECT_GT(placed.error().size(), std::string("GetWindowRect: ").size());
  // A window without extended styles gives 0 too, so this fallback cannot be told from a real
  // answer.
  EXPECT_EQ(ex_style(native(gone)), 0u);
  EXPECT_FALSE(taskbar_above(native(gone)));
  EXPECT_FALSE(bring_to_front(native(gone)));
}

TEST(WindowOps, ToolWindowLosesTheAppWindowStyle) {
  win::UniqueHwnd window(CreateWindowExW(WS_EX_APPWINDOW, L"STATIC", L"tool", WS_POPUP, 0, 0, 50,
                                         50, nullptr, nullptr, nullptr, nullptr));
  ASSERT_TRUE(window);
  make_tool_window(native(window.get()));
  const auto style = ex_style(native(window.get()));
  EXPECT_EQ(style & WS_EX_TOOLWINDOW, static_cast<std::uint32_t>(WS_EX_TOOLWINDOW));
  EXPECT_EQ(style & WS_EX_APPWINDOW, 0u);
}

TEST(WindowOps, ExStyleAsTheReportNamesIt) {
  win::UniqueHwnd window(CreateWindowExW(
      WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
      L"STATIC", L"overlay", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr));
  ASSERT_TRUE(window);
  // The sum of the styles above: 0x08000000 for NOACTIVATE, 0x00080000 for LAYERED, 0x80 for
  // TOOLWINDOW, 0x20 for TRANSPARENT and 0x08 for TOPMOST.
  EXPECT_EQ(ex_style(native(window.get())), 0x080800A8u);
}

TEST(WindowOps, BringToFrontMakesTheWindowTopmost) {
  const auto window = framed_window(10, 10, 100, 100);
  bring_to_front(native(window.get()));
  EXPECT_NE(ex_style(native(window.get())) & WS_EX_TOPMOST, 0u);
  EXPECT_TRUE(IsWindowVisible(window.get()));
}

// Wine's explorer has a (hidden) Shell_TrayWnd: the window is put under it and back.
TEST(WindowOps, TaskbarAboveAndPutBack) {
  const HWND bar = FindWindowW(L"Shell_TrayWnd", nullptr);
  ASSERT_NE(bar, nullptr);
  const auto window = framed_window(10, 10, 100, 100);
  SetWindowPos(window.get(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_FALSE(taskbar_above(native(window.get())));
  // False here means there was nothing to put back, not that a move failed.
  EXPECT_FALSE(put_back_over_taskbar(native(window.get())));

  // Given a window as its second argument, SetWindowPos places the first directly below it in
  // z-order.
  SetWindowPos(window.get(), bar, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_TRUE(taskbar_above(native(window.get())));
  EXPECT_TRUE(put_back_over_taskbar(native(window.get())));
  pump();
  EXPECT_FALSE(taskbar_above(native(window.get())));
}

// The test's own Shell_TrayWnd, first in z-order, with a TrayNotifyWnd child.
class StandInTaskbar : public ::testing::Test {
 protected:
  void SetUp() override {
    bar_ = win::UniqueHwnd(CreateWindowExW(
        WS_EX_TOPMOST | WS_EX_TOOLWINDOW, solid_class(L"Shell_TrayWnd", RGB(0, 0, 0)), L"",
        WS_POPUP, 0, 650, 1280, 70, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
    ASSERT_TRUE(bar_);
    // FindWindowW returns the first match in z-order, so this bar has to stand before the one
    // Wine's explorer made.
    SetWindowPos(bar_.get(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // A failure here stops the test before its body runs; otherwise it would look at the other
    // taskbar.
    ASSERT_EQ(FindWindowW(L"Shell_TrayWnd", nullptr), bar_.get());
  }
  // The position is relative to the bar, so (1000, 10) in a bar at (0, 650) is (1000, 660) on the
  // screen. The plain handle needs no owner, because the child is destroyed along with the bar.
  HWND notify_area(int width) {
    return CreateWindowExW(0, solid_class(L"TrayNotifyWnd", RGB(0, 0, 0)), L"", WS_CHILD, 1000, 10,
                           width, 50, bar_.get(), nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  win::UniqueHwnd bar_;
};

TEST_F(StandInTaskbar, TrayAreaIsTheNotifyWindowsRectangle) {
  ASSERT_NE(notify_area(200), nullptr);
  EXPECT_EQ(tray_area_rect(), (Rect{1000, 660, 200, 50}));
}

// Covers both ways to have no area: first no child at all, then a child that exists but is 0 wide.
TEST_F(StandInTaskbar, AnEmptyOrMissingNotifyAreaIsNone) {
  EXPECT_FALSE(tray_area_rect());
  ASSERT_NE(notify_area(0), nullptr);
  EXPECT_FALSE(tray_area_rect());
}

TEST(TrayArea, WinesTaskbarHasNoNotifyWindow) {
  EXPECT_FALSE(tray_area_rect());
}

// A topmost window of a known colour, painted before the shot.
TEST(Screenshot, AWindowOfAKnownColour) {
  win::UniqueHwnd window(CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
                                         solid_class(L"test-orange", RGB(250, 120, 10)), L"",
                                         WS_POPUP, 200, 150, 64, 48, nullptr, nullptr,
                                         GetModuleHandleW(nullptr), nullptr));
  ASSERT_TRUE(window);
  ShowWindow(window.get(), SW_SHOWNOACTIVATE);
  UpdateWindow(window.get());
  GdiFlush();
  // The four corners of the area to be shot: 208 + 40 - 1 is 247 and 158 + 30 - 1 is 187. The
  // window reaches beyond them on all sides, so its edges do not matter.
  ASSERT_TRUE(on_screen({{208, 158}, {247, 158}, {208, 187}, {247, 187}}, RGB(250, 120, 10)));
  const auto shot = screenshot(Rect{208, 158, 40, 30});
  ASSERT_TRUE(shot) << shot.error();
  EXPECT_EQ(shot->width, 40u);
  EXPECT_EQ(shot->height, 30u);
  // Four bytes a pixel and no padding between rows, 4800 bytes in all.
  ASSERT_EQ(shot->bgrx.size(), 40u * 30u * 4u);
  std::size_t matching = 0;
  for (std::size_t at = 0; at < shot->bgrx.size(); at += 4) {
    // The bytes run blue, green, red, so RGB(250, 120, 10) is stored as 10, 120, 250. The fourth
    // byte is not checked.
    if (shot->bgrx[at] == 10 && shot->bgrx[at + 1] == 120 && shot->bgrx[at + 2] == 250) {
      ++matching;
    }
  }
  EXPECT_EQ(matching, 40u * 30u);
}

// The rows run from the top: a window covering only the upper half shows there alone.
TEST(Screenshot, RowsRunFromTheTop) {
  win::UniqueHwnd window(CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
                                         solid_class(L"test-green", RGB(0, 200, 0)), L"", WS_POPUP,
                                         400, 300, 20, 10, nullptr, nullptr,
                                         GetModuleHandleW(nullptr), nullptr));
  ASSERT_TRUE(window);
  ShowWindow(window.get(), SW_SHOWNOACTIVATE);
  UpdateWindow(window.get());
  ASSERT_TRUE(on_screen({{400, 300}, {419, 309}}, RGB(0, 200, 0)));
  // Twice as high as the window, which therefore fills rows 0 to 9 and leaves rows 10 to 19 to
  // whatever lies behind it.
  const auto shot = screenshot(Rect{400, 300, 20, 20});
  ASSERT_TRUE(shot) << shot.error();
  auto green = [&](std::uint32_t row) {
    // The offset of the pixel in column 10: row 2 gives (2 * 20 + 10) * 4 = 200 and row 15 gives
    // 1240.
    const std::size_t at = (static_cast<std::size_t>(row) * 20 + 10) * 4;
    return shot->bgrx[at] == 0 && shot->bgrx[at + 1] == 200 && shot->bgrx[at + 2] == 0;
  };
  EXPECT_TRUE(green(2));
  // With the rows upside down, row 15 would show the window's row 4 and be green, and row 2 would
  // not.
  EXPECT_FALSE(green(15));
}

}  // namespace
}  // namespace skydrift::windows_facts
