// The low-level mouse hook with real input: SendInput presses the button over a window of the
// test, and the hook's callback runs on this thread while it pumps messages.
#include "platform/windows/facts/mouse_hook.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "platform/windows/common/handles.hpp"

namespace skydrift::windows_facts {
namespace {

std::vector<Point> g_pressed;  // what the facts' hook handed on
int g_later_callback = 0;      // calls of a callback given after the first
int g_test_hook_presses = 0;   // what the test's own hook saw

LRESULT CALLBACK test_hook(int code, WPARAM message, LPARAM data) {
  if (code == HC_ACTION && message == WM_LBUTTONDOWN) ++g_test_hook_presses;
  return CallNextHookEx(nullptr, code, message, data);
}

void press_left_at(int x, int y) {
  SetCursorPos(x, y);
  INPUT inputs[2] = {};
  inputs[0].type = INPUT_MOUSE;
  inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  inputs[1].type = INPUT_MOUSE;
  inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  ASSERT_EQ(SendInput(2, inputs, sizeof(INPUT)), 2u);
}

// Pumps this thread's messages until the condition holds; false after 10 s without it.
template <typename Condition>
bool pump_until(Condition condition) {
  const ULONGLONG end = GetTickCount64() + 10000;
  while (!condition()) {
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  return true;
}

TEST(MouseHook, PressesReachTheFirstCallbackOnceUntilRemoved) {
  win::UniqueHwnd target(CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"STATIC", L"",
                                         WS_POPUP | WS_VISIBLE, 300, 300, 100, 100, nullptr,
                                         nullptr, nullptr, nullptr));
  ASSERT_TRUE(target);
  install_mouse_hook([](Point at) { g_pressed.push_back(at); });
  install_mouse_hook([](Point) { ++g_later_callback; });  // kept out: the first stays

  press_left_at(320, 330);
  ASSERT_TRUE(pump_until([] { return !g_pressed.empty(); }));
  // The test's hook, installed after the press was seen, marks when a second press is through.
  HHOOK hook = SetWindowsHookExW(WH_MOUSE_LL, test_hook, GetModuleHandleW(nullptr), 0);
  ASSERT_NE(hook, nullptr);
  press_left_at(340, 350);
  ASSERT_TRUE(pump_until([] { return g_test_hook_presses == 1; }));
  ASSERT_TRUE(pump_until([] { return g_pressed.size() >= 2; }));
  EXPECT_EQ(g_pressed.size(), 2u);  // one hook, not two
  EXPECT_EQ(g_pressed[0], (Point{320, 330}));
  EXPECT_EQ(g_pressed[1], (Point{340, 350}));
  EXPECT_EQ(g_later_callback, 0);

  remove_mouse_hook();
  remove_mouse_hook();
  press_left_at(360, 370);
  ASSERT_TRUE(pump_until([] { return g_test_hook_presses == 2; }));
  EXPECT_EQ(g_pressed.size(), 2u);
  UnhookWindowsHookEx(hook);
}

}  // namespace
}  // namespace skydrift::windows_facts
