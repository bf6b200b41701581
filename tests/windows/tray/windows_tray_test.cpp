// The tray on Wine's real notification area (a desktop is needed): the icon added by a real
// hidden window, the callback messages the shell sends (the test sends them, as Wine makes none
// without a real click), the menu, TaskbarCreated, and the picture chosen for the slot.
#include <gtest/gtest.h>
#include <windows.h>
// The shell's header needs windows.h first.
#include <shellapi.h>

#include <array>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/windows/common/handles.hpp"
#include "platform/windows/common/wide.hpp"
#include "platform/windows/tray/png_decoder.hpp"
#include "platform/windows/tray/tray_icon_image.hpp"
#include "platform/windows/tray/tray_images.hpp"
#include "platform/windows/tray/windows_tray.hpp"

namespace skydrift::windows_tray {
namespace {

constexpr std::array<std::uint32_t, 6> kSizes = {16, 20, 24, 32, 40, 48};
constexpr UINT kCallbackMessage = WM_APP + 1;  // what the tray asks the shell to send

HWND hwnd_of(const WindowsTray& tray) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(tray.window()));
}

TrayImage decoded(const std::string& name) {
  const auto png = built_in_image(name);
  EXPECT_TRUE(png) << name;
  if (!png) return {};
  auto image = decode_png(*png);
  EXPECT_TRUE(image) << name << ": " << image.error();
  return image ? *image : TrayImage{};
}

// The mono-dark family, the 16 px picture first as the tray's callers give it.
TrayImage family() {
  TrayImage image = decoded("mono-dark-16");
  for (const auto size : kSizes) {
    if (size != 16) image.other_sizes.push_back(decoded("mono-dark-" + std::to_string(size)));
  }
  return image;
}

// Pumps this thread's messages (the tray's window is this thread's) while waiting.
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

class BuiltTray : public ::testing::Test {
 protected:
  void SetUp() override {
    TraySpec spec;
    spec.id = "skydrift";
    spec.tooltip = "Skydrift";
    spec.image = family();
    spec.menu = {{"play", "Play now", true}, {"", "", true}, {"quit", "Quit", true}};
    spec.on_menu = [this](const std::string& id) { menu_ids_.push_back(id); };
    spec.on_click = [this](const TrayClick& click) { clicks_.push_back(click); };
    auto built = tray_.build(std::move(spec));
    ASSERT_TRUE(built) << built.error();
  }
  // What the shell sends for an event of the icon, as NOTIFYICON_VERSION_4 has it.
  void shell_sends(UINT event, int x, int y) {
    SendMessageW(hwnd_of(tray_), kCallbackMessage, MAKEWPARAM(x, y),
                 MAKELPARAM(event, kTrayIconId));
  }
  bool modify_icon() {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = hwnd_of(tray_);
    data.uID = kTrayIconId;
    data.uFlags = NIF_TIP;
    wcscpy(data.szTip, L"Skydrift");
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
  }

  WindowsTray tray_;
  std::vector<std::string> menu_ids_;
  std::vector<TrayClick> clicks_;
};

TEST_F(BuiltTray, TheIconIsInTheNotificationArea) {
  EXPECT_TRUE(tray_.added());
  EXPECT_TRUE(tray_.has_icon("skydrift"));
  EXPECT_FALSE(tray_.has_icon("other"));
  EXPECT_TRUE(modify_icon());
  EXPECT_NE(tray_.window(), 0u);
  EXPECT_FALSE(IsWindowVisible(hwnd_of(tray_)));
  // Wine's slot at 96 dpi is 16 px: the 16 px picture of the family.
  EXPECT_EQ(tray_.icon_side(), slot_for_dpi(96));
  EXPECT_EQ(tray_.icon_side(), 16u);
  EXPECT_EQ(tray_.scale_factor(), 1.0);
  const auto scale = tray_.taskbar_scale();
  EXPECT_TRUE(scale.taskbar_found);
  EXPECT_EQ(scale.slot_metric, 16u);
  EXPECT_EQ(scale.taskbar_scale, 1.0);
  EXPECT_FALSE(tray_.build(TraySpec{}));
}

TEST_F(BuiltTray, ClicksFromTheShellsMessages) {
  shell_sends(WM_LBUTTONDOWN, 1200, 700);
  shell_sends(WM_LBUTTONUP, 1201, 701);
  shell_sends(NIN_SELECT, 1201, 701);  // follows the button-up: not a second click
  shell_sends(WM_MOUSEMOVE, 1190, 705);
  shell_sends(WM_RBUTTONDOWN, 1180, 702);
  shell_sends(WM_RBUTTONUP, 1180, 702);
  shell_sends(WM_MBUTTONUP, 1170, 703);
  shell_sends(NIN_KEYSELECT, 1160, 704);
  ASSERT_EQ(clicks_.size(), 6u);
  const std::vector<std::tuple<TrayButton, TrayButtonState, Point>> expected = {
      {TrayButton::left, TrayButtonState::down, {1200, 700}},
      {TrayButton::left, TrayButtonState::up, {1201, 701}},
      {TrayButton::right, TrayButtonState::down, {1180, 702}},
      {TrayButton::right, TrayButtonState::up, {1180, 702}},
      {TrayButton::middle, TrayButtonState::up, {1170, 703}},
      {TrayButton::left, TrayButtonState::up, {1160, 704}},
  };
  for (std::size_t at = 0; at < expected.size(); ++at) {
    SCOPED_TRACE(at);
    EXPECT_EQ(clicks_[at].button, std::get<0>(expected[at]));
    EXPECT_EQ(clicks_[at].state, std::get<1>(expected[at]));
    EXPECT_EQ(clicks_[at].position, std::get<2>(expected[at]));
    // Wine's Shell_NotifyIconGetRect gives no rectangle.
    EXPECT_EQ(clicks_[at].icon_rect, tray_.rect());
  }
  EXPECT_TRUE(menu_ids_.empty());
}

// The menu is up (a real popup, tracked on this thread) until the test's hook hears the menu
// loop go idle (WM_ENTERIDLE to the tray's window, with the popup), reads the menu and ends it.
struct OpenedMenu {
  bool seen = false;
  bool shown_while_open = false;
  std::vector<std::wstring> texts;
  std::vector<UINT> ids;
  const WindowsTray* tray = nullptr;
};
OpenedMenu g_opened;

LRESULT CALLBACK watch_menu(int code, WPARAM wparam, LPARAM lparam) {
  const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lparam);
  if (code == HC_ACTION && sent->message == WM_ENTERIDLE && sent->wParam == MSGF_MENU &&
      !g_opened.seen) {
    g_opened.seen = true;
    g_opened.shown_while_open = g_opened.tray->menu_shown();
    const auto popup = reinterpret_cast<HWND>(sent->lParam);
    const auto menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
    for (int at = 0; menu && at < GetMenuItemCount(menu); ++at) {
      wchar_t text[64] = {};
      GetMenuStringW(menu, static_cast<UINT>(at), text, 64, MF_BYPOSITION);
      g_opened.texts.emplace_back(text);
      g_opened.ids.push_back(GetMenuItemID(menu, at));
    }
    EndMenu();
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

TEST_F(BuiltTray, TheContextMenuOpensAndItsCommandsAreTheItemsIds) {
  g_opened = OpenedMenu{};
  g_opened.tray = &tray_;
  HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, watch_menu, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  shell_sends(WM_CONTEXTMENU, 1100, 690);  // returns once the menu is closed
  UnhookWindowsHookEx(hook);
  ASSERT_TRUE(g_opened.seen);
  EXPECT_TRUE(g_opened.shown_while_open);
  EXPECT_FALSE(tray_.menu_shown());
  ASSERT_EQ(g_opened.texts.size(), 3u);
  EXPECT_EQ(g_opened.texts[0], L"Play now");
  EXPECT_EQ(g_opened.texts[2], L"Quit");
  EXPECT_TRUE(clicks_.empty());
  EXPECT_TRUE(menu_ids_.empty());

  // Choosing an item sends its command to the window.
  SendMessageW(hwnd_of(tray_), WM_COMMAND, MAKEWPARAM(g_opened.ids[2], 0), 0);
  SendMessageW(hwnd_of(tray_), WM_COMMAND, MAKEWPARAM(g_opened.ids[0], 0), 0);
  SendMessageW(hwnd_of(tray_), WM_COMMAND, MAKEWPARAM(g_opened.ids[0] + 50, 0), 0);
  EXPECT_EQ(menu_ids_, (std::vector<std::string>{"quit", "play"}));
}

TEST_F(BuiltTray, TaskbarCreatedAddsTheIconAgain) {
  // A restarted taskbar has lost the icon.
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = hwnd_of(tray_);
  data.uID = kTrayIconId;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
  ASSERT_FALSE(modify_icon());
  SendMessageW(hwnd_of(tray_), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_TRUE(modify_icon());
  EXPECT_TRUE(tray_.added());
}

TEST_F(BuiltTray, SetImageFromAnotherThread) {
  TrayImage light = decoded("mono-light-16");
  for (const auto size : kSizes) {
    if (size != 16) light.other_sizes.push_back(decoded("mono-light-" + std::to_string(size)));
  }
  std::thread([&] { tray_.set_image(light); }).join();
  EXPECT_TRUE(modify_icon());
  EXPECT_EQ(tray_.icon_side(), 16u);
  // One picture alone is shown at its own size.
  tray_.set_image(decoded("tight-24"));
  EXPECT_EQ(tray_.icon_side(), 24u);
}

TEST_F(BuiltTray, NoSlotChangeNoCall) {
  int calls = 0;
  tray_.on_slot_changed([&] { ++calls; });
  SendMessageW(hwnd_of(tray_), WM_SETTINGCHANGE, 0, 0);
  SendMessageW(hwnd_of(tray_), WM_DISPLAYCHANGE, 32, MAKELPARAM(1280, 720));
  EXPECT_EQ(calls, 0);
}

TEST(Tray, RemovedWithItsObject) {
  HWND window = nullptr;
  {
    WindowsTray tray;
    TraySpec spec;
    spec.id = "skydrift";
    spec.image = decoded("mono-dark-16");
    ASSERT_TRUE(tray.build(std::move(spec)));
    window = hwnd_of(tray);
    ASSERT_TRUE(IsWindow(window));
  }
  EXPECT_FALSE(IsWindow(window));
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = window;
  data.uID = kTrayIconId;
  data.uFlags = NIF_TIP;
  EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &data));
}

}  // namespace
}  // namespace skydrift::windows_tray
