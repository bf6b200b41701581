// The real messages through the events window into the app's events handler, with a real
// schedule driver (its timer thread not started): the log lines and what the driver is told.
#include <gtest/gtest.h>
#include <windows.h>
#include <wtsapi32.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "modes/event_handler.hpp"
#include "platform/windows/events/decode.hpp"
#include "platform/windows/events/windows_event_source.hpp"

namespace skydrift::win_events {
namespace {

// The system's struct ends in a one-byte Data array. The extra bytes make sure that the four bytes
// announced in DataLength lie within the object.
struct DisplayState {
  POWERBROADCAST_SETTING head;
  BYTE more[3];
};

TEST(WinEventsLog, EachMessageWritesItsLineAndMovesTheDriver) {
  schedule::Schedule model(true, schedule::ScheduleMode::hourly);
  // A fixed time and a zero offset keep the schedule independent of when and where the test runs.
  model.hooks.now = [] { return 1'800'000'000.0; };
  model.hooks.local_offset = [](double) { return 0.0; };
  std::shared_ptr<schedule::Driver> driver = schedule::Driver::create(std::move(model), 1, 0, {});
  std::mutex mutex;
  std::vector<std::string> lines;
  EventHandlerHooks hooks;
  // The hooks refer to driver, mutex and lines by reference. All three are declared before source,
  // so they still exist while source is being destroyed.
  hooks.driver = [&] { return driver; };
  hooks.away_facts = [] { return std::vector<schedule::AwayFact>{}; };
  hooks.screensaver_running = [] { return false; };
  hooks.log = [&](std::string line) {
    // The hook runs on the events window's thread while the test reads lines on its own.
    std::lock_guard lock(mutex);
    lines.push_back(std::move(line));
  };
  hooks.count_event = [](std::string_view) {};
  auto source = make_windows_event_source();
  ASSERT_TRUE(source->start(make_system_event_handler(hooks)));
  // The window exists only after start, so the search cannot come earlier.
  HWND window = ::FindWindowW(kEventsClass, kEventsTitle);
  ASSERT_NE(window, nullptr);

  DisplayState off{}, on{};
  off.head.PowerSetting = on.head.PowerSetting = kConsoleDisplayState;
  off.head.DataLength = on.head.DataLength = 4;
  off.head.Data[0] = 0;
  on.head.Data[0] = 1;
  struct Step {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    const char* line;  // nullptr: none
    // The reason is_away is asked about after the step. The clock row names sleep only to show
    // that it stays false.
    const char* reason;
    bool away_after;
  };
  // The order matters, because one driver goes through all the rows and each starts from the state
  // the last one left. The same screens-on message therefore comes twice: before any screens-off
  // it writes nothing, and after one it writes its line and ends the away state.
  const std::vector<Step> steps = {
      {WM_POWERBROADCAST, PBT_APMSUSPEND, 0, "event: sleep (PBT_APMSUSPEND)", "sleep", true},
      {WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0, "event: wake (PBT_APMRESUME*)", "sleep",
       false},
      // On while not away for the screens: dropped whole.
      {WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(&on), nullptr, "screens",
       false},
      {WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(&off),
       "event: the screens off (GUID_CONSOLE_DISPLAY_STATE 0)", "screens", true},
      {WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(&on),
       "event: the screens on (GUID_CONSOLE_DISPLAY_STATE 1/2)", "screens", false},
      {WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, 1, "event: lock (WTS_SESSION_LOCK)", "lock", true},
      {WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 1, "event: unlock (WTS_SESSION_UNLOCK)", "lock",
       false},
      {WM_WTSSESSION_CHANGE, WTS_REMOTE_DISCONNECT, 1,
       "event: the session left the screen (WTS_*_DISCONNECT)", "session", true},
      {WM_WTSSESSION_CHANGE, WTS_CONSOLE_CONNECT, 1,
       "event: the session is on the screen again (WTS_*_CONNECT)", "session", false},
      {WM_TIMECHANGE, 0, 0, "event: the clock or the time zone changed (WM_TIMECHANGE)", "sleep",
       false},
  };
  for (const Step& step : steps) {
    {
      // The lock must be released before SendMessageW: the log hook takes the same mutex on the
      // window's thread, and the two threads would wait for each other forever.
      std::lock_guard lock(mutex);
      lines.clear();
    }
    ::SendMessageW(window, step.message, step.wparam, step.lparam);
    // SendMessageW returns only after the window's thread has handled the message, so the step's
    // lines are in by now.
    std::vector<std::string> got;
    {
      std::lock_guard lock(mutex);
      got = lines;
    }
    const std::vector<std::string> want =
        step.line ? std::vector<std::string>{step.line} : std::vector<std::string>{};
    // Keeps only the lines that begin with the event prefix, so that other log lines do not
    // disturb the comparison; rfind from position 0 can match only at the start.
    std::erase_if(got, [](const std::string& line) { return line.rfind("event: ", 0) != 0; });
    EXPECT_EQ(got, want) << (step.line ? step.line : "(none)");
    EXPECT_EQ(driver->is_away(step.reason), step.away_after) << step.reason;
  }
}

}  // namespace
}  // namespace skydrift::win_events
