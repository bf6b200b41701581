// The events watcher on its real hidden window under Wine. Wine sends none of the power,
// session or display notices itself, so each test sends the real message to the real window
// (or raises the real WinEvent) and checks the SystemEvent the watcher's thread delivers.
#include <gtest/gtest.h>
#include <windows.h>
#include <wtsapi32.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/windows/common/error_text.hpp"
#include "platform/windows/events/decode.hpp"
#include "platform/windows/events/windows_event_source.hpp"

namespace skydrift::win_events {
namespace {

// A POWERBROADCAST_SETTING with room for its data, as the system lays it out.
struct DisplayState {
  POWERBROADCAST_SETTING head;
  BYTE more[3];
};

// The state goes into the low byte, and the other bytes are zero from the initialisation. Another
// setting or length makes a notice that the watcher has to ignore.
DisplayState display_state(BYTE state, GUID setting = kConsoleDisplayState, DWORD length = 4) {
  DisplayState out{};
  out.head.PowerSetting = setting;
  out.head.DataLength = length;
  out.head.Data[0] = state;
  return out;
}

// Starts a source and collects what it delivers. The callback runs on the window's thread, so
// mutex_ guards events_ and threads_, and the tests read the events through wait_for or take. Each
// test calls start itself, since some need registrations of their own.
class WinEventsWatcher : public ::testing::Test {
 protected:
  void start(Registrations registrations = {}) {
    source_ = make_windows_event_source(std::move(registrations));
    // Kept and not asserted here, because some tests expect an error.
    answer_ = source_->start([this](SystemEvent event) {
      std::lock_guard lock(mutex_);
      events_.push_back(event);
      threads_.push_back(::GetCurrentThreadId());
      arrived_.notify_all();
    });
    // Looked for even when start has failed: the window is made before the registrations and is
    // there without them.
    window_ = ::FindWindowW(kEventsClass, kEventsTitle);
  }

  // Waits for the count of delivered events to reach `count` (a WinEvent arrives later).
  std::vector<SystemEvent> wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    // The condition is checked before the first wait, so events that came earlier count. After ten
    // seconds the wait ends anyway and the list may be too short, so callers have to check its
    // size.
    arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return events_.size() >= count; });
    return events_;
  }

  // Empties the list, so that the next case sees only its own events. It does not wait, so it fits
  // only after a SendMessageW, which returns once the message is handled.
  std::vector<SystemEvent> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(events_, {});
  }

  std::unique_ptr<EventSource> source_;
  std::expected<void, std::string> answer_;
  HWND window_ = nullptr;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<SystemEvent> events_;
  // The thread of each delivery. Unlike events_ it is not emptied by take, so it covers the whole
  // test.
  std::vector<DWORD> threads_;
};

TEST_F(WinEventsWatcher, TheHiddenWindowIsATopLevelToolWindowOnItsOwnThread) {
  start();
  ASSERT_TRUE(answer_) << answer_.error();
  ASSERT_NE(window_, nullptr);
  EXPECT_NE(::GetWindowThreadProcessId(window_, nullptr), ::GetCurrentThreadId());
  // Broadcast messages such as WM_TIMECHANGE go to top-level windows; a message-only window would
  // not get them.
  EXPECT_EQ(::GetParent(window_), nullptr);
  EXPECT_FALSE(::IsWindowVisible(window_));
  // The tool window style keeps a window out of the taskbar and the Alt+Tab list.
  EXPECT_NE(::GetWindowLongPtrW(window_, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
  EXPECT_NE(::GetWindowLongPtrW(window_, GWL_STYLE) & WS_POPUP, 0);
  EXPECT_TRUE(source_->start([](SystemEvent) {}));  // a second start: success at once
}

TEST_F(WinEventsWatcher, EachMessageGivesItsEventAndItsResult) {
  start();
  ASSERT_TRUE(answer_) << answer_.error();
  ASSERT_NE(window_, nullptr);
  DisplayState off = display_state(0), on = display_state(1), dimmed = display_state(2);
  // Carries the same state as off and differs only in the GUID, so an event here would mean that
  // the setting was not compared.
  DisplayState other_setting = display_state(0, GUID{0x1, 0x2, 0x3, {}});
  // The state byte is 0, which would read as screens off, but a length of 0 says there is no data
  // to read.
  DisplayState no_data = display_state(0, kConsoleDisplayState, 0);
  struct Case {
    const char* name;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    std::vector<SystemEvent> events;
    std::optional<LRESULT> result;  // none: whatever DefWindowProcW gives
  };
  // Power messages are answered TRUE even when they give no event, and session and clock messages
  // 0. A dimmed display (state 2) still counts as on.
  const std::vector<Case> cases = {
      {"suspend", WM_POWERBROADCAST, PBT_APMSUSPEND, 0, {SystemEvent::sleep}, TRUE},
      {"resume", WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0, {SystemEvent::wake}, TRUE},
      {"resume automatic", WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0, {SystemEvent::wake}, TRUE},
      {"power status", WM_POWERBROADCAST, PBT_APMPOWERSTATUSCHANGE, 0, {}, TRUE},
      {"display off",
       WM_POWERBROADCAST,
       PBT_POWERSETTINGCHANGE,
       reinterpret_cast<LPARAM>(&off),
       {SystemEvent::screens_off},
       TRUE},
      {"display on",
       WM_POWERBROADCAST,
       PBT_POWERSETTINGCHANGE,
       reinterpret_cast<LPARAM>(&on),
       {SystemEvent::screens_on},
       TRUE},
      {"display dimmed",
       WM_POWERBROADCAST,
       PBT_POWERSETTINGCHANGE,
       reinterpret_cast<LPARAM>(&dimmed),
       {SystemEvent::screens_on},
       TRUE},
      {"another setting",
       WM_POWERBROADCAST,
       PBT_POWERSETTINGCHANGE,
       reinterpret_cast<LPARAM>(&other_setting),
       {},
       TRUE},
      {"no data",
       WM_POWERBROADCAST,
       PBT_POWERSETTINGCHANGE,
       reinterpret_cast<LPARAM>(&no_data),
       {},
       TRUE},
      {"lock", WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, 1, {SystemEvent::lock}, 0},
      {"unlock", WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 1, {SystemEvent::unlock}, 0},
      {"console off",
       WM_WTSSESSION_CHANGE,
       WTS_CONSOLE_DISCONNECT,
       1,
       {SystemEvent::session_away},
       0},
      {"remote off",
       WM_WTSSESSION_CHANGE,
       WTS_REMOTE_DISCONNECT,
       1,
       {SystemEvent::session_away},
       0},
      {"console on", WM_WTSSESSION_CHANGE, WTS_CONSOLE_CONNECT, 1, {SystemEvent::session_back}, 0},
      {"remote on", WM_WTSSESSION_CHANGE, WTS_REMOTE_CONNECT, 1, {SystemEvent::session_back}, 0},
      {"logon", WM_WTSSESSION_CHANGE, WTS_SESSION_LOGON, 1, {}, 0},
      {"clock", WM_TIMECHANGE, 0, 0, {SystemEvent::clock_changed}, 0},
      {"setting", WM_SETTINGCHANGE, 0, 0, {SystemEvent::look_changed}, std::nullopt},
      {"display",
       WM_DISPLAYCHANGE,
       32,
       MAKELPARAM(1280, 720),
       {SystemEvent::look_changed},
       std::nullopt},
      {"dpi", WM_DPICHANGED, MAKEWPARAM(144, 144), 0, {SystemEvent::look_changed}, std::nullopt},
      {"other", WM_USER + 7, 0, 0, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    // SendMessageW waits for the window's thread to handle it: the event is in by then.
    const LRESULT result = ::SendMessageW(window_, c.message, c.wparam, c.lparam);
    // The whole list is compared, so an extra event fails the case as a missing one does.
    EXPECT_EQ(take(), c.events) << c.name;
    if (c.result) {
      EXPECT_EQ(result, *c.result) << c.name;
    }
  }
  std::lock_guard lock(mutex_);
  // The callback has to run on the thread that owns the window, never on the one that called
  // start.
  for (DWORD thread : threads_) EXPECT_EQ(thread, ::GetWindowThreadProcessId(window_, nullptr));
}

TEST_F(WinEventsWatcher, ForegroundAndDesktopSwitchAskAboutTheScreensaver) {
  start();
  ASSERT_TRUE(answer_) << answer_.error();
  // Wine raises no desktop switch; the test raises both WinEvents the system would.
  ::NotifyWinEvent(EVENT_SYSTEM_DESKTOPSWITCH, window_, OBJID_WINDOW, CHILDID_SELF);
  ::NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, window_, OBJID_WINDOW, CHILDID_SELF);
  // NotifyWinEvent does not wait for the hook as SendMessageW waits for a window, so take would
  // come too early here.
  const std::vector<SystemEvent> got = wait_for(2);
  // More than two are accepted, since other foreground changes may be reported too, but each must
  // be the same question.
  ASSERT_GE(got.size(), 2u);
  for (SystemEvent event : got) EXPECT_EQ(event, SystemEvent::screensaver_check);
}

TEST_F(WinEventsWatcher, RefusedRegistrationsAreAnsweredAndTheRestStillDelivers) {
  Registrations refused;
  // Sets the last error as a failing system call would; the answer's text is built from it.
  refused.session = [](HWND) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return false;
  };
  refused.display = [](HWND) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  };
  // Called for each of the two WinEvents. It sets no error code, and the text expected below gives
  // the event's number instead: 0x0003 is the foreground change and 0x0020 the desktop switch.
  refused.hook = [](DWORD, WINEVENTPROC) -> HWINEVENTHOOK { return nullptr; };
  start(std::move(refused));
  ASSERT_FALSE(answer_);
  // One refusal does not end the attempts: all four are tried, and their texts are joined in that
  // order.
  EXPECT_EQ(answer_.error(),
            "session notices: " + win::system_message(ERROR_ACCESS_DENIED) +
                "; display notices: " + win::system_message(ERROR_INVALID_PARAMETER) +
                "; event hook 0x0003 failed; event hook 0x0020 failed");
  ASSERT_NE(window_, nullptr);
  ::SendMessageW(window_, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
  ::SendMessageW(window_, WM_TIMECHANGE, 0, 0);
  // These two messages need no registration, so they arrive in spite of the refusals.
  EXPECT_EQ(take(), (std::vector<SystemEvent>{SystemEvent::sleep, SystemEvent::clock_changed}));
}

TEST_F(WinEventsWatcher, ASilentThreadIsToldAndStillDeliversLater) {
  // The session registration hangs until the test lets it go, after start has given up.
  auto release = std::make_shared<std::promise<void>>();
  // The hook holds its own copy of the future. If an assertion ends the test early, the promise is
  // destroyed with release, which also ends the wait.
  std::shared_future<void> released = release->get_future().share();
  Registrations hanging;
  hanging.session = [released](HWND) {
    released.wait();
    return true;
  };
  start(std::move(hanging));
  ASSERT_FALSE(answer_);
  // start waits for the thread only for a limited time and then returns this error, while the
  // thread itself lives on.
  EXPECT_EQ(answer_.error(), "the events thread did not answer");
  // Has to come before the SendMessageW below: until the hook returns, the thread takes no
  // messages and the call would not come back.
  release->set_value();
  // The window exists (it is made before the registrations); once they are done the thread
  // takes messages: SendMessageW waits for it.
  ASSERT_NE(window_, nullptr);
  ::SendMessageW(window_, WM_TIMECHANGE, 0, 0);
  EXPECT_EQ(take(), std::vector<SystemEvent>{SystemEvent::clock_changed});
}

TEST(WinEventsDecode, WinEventsOtherThanTheTwoAreNothing) {
  EXPECT_EQ(decode_win_event(EVENT_SYSTEM_FOREGROUND), SystemEvent::screensaver_check);
  EXPECT_EQ(decode_win_event(EVENT_SYSTEM_DESKTOPSWITCH), SystemEvent::screensaver_check);
  // A WinEvent outside the two gives no event at all, not a default one.
  EXPECT_EQ(decode_win_event(EVENT_SYSTEM_MENUSTART), std::nullopt);
}

}  // namespace
}  // namespace skydrift::win_events
