// EventSource: the system events thread ("skydrift-events"). It watches the system for sleep,
// the screens, the lock, the session, the screensaver, the clock and the look, and hands each
// notice to one handler as a SystemEvent, on that thread, one at a time.
//
// Threads: start is called once, on the main thread during start-up, and blocks it for at most
// 5 s. The handler runs on "skydrift-events" only, never on the main thread: what it does to a
// window goes through Shell::run_on_main.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace skydrift {

// The numbers are part of the event's identity (the mode check and the logs refer to them).
enum class SystemEvent : std::uint8_t {
  sleep = 0,
  wake = 1,
  screens_off = 2,
  screens_on = 3,  // on or dimmed
  lock = 4,
  unlock = 5,
  session_away = 6,
  session_back = 7,
  screensaver_check = 8,  // something changed: ask whether the screensaver runs
  clock_changed = 9,      // the clock was set or the time zone changed
  look_changed = 10,      // theme, colour scheme, monitors or scale
};

inline constexpr std::string_view system_event_name(SystemEvent event) {
  switch (event) {
    case SystemEvent::sleep:
      return "Sleep";
    case SystemEvent::wake:
      return "Wake";
    case SystemEvent::screens_off:
      return "ScreensOff";
    case SystemEvent::screens_on:
      return "ScreensOn";
    case SystemEvent::lock:
      return "Lock";
    case SystemEvent::unlock:
      return "Unlock";
    case SystemEvent::session_away:
      return "SessionAway";
    case SystemEvent::session_back:
      return "SessionBack";
    case SystemEvent::screensaver_check:
      return "ScreensaverCheck";
    case SystemEvent::clock_changed:
      return "ClockChanged";
    case SystemEvent::look_changed:
      return "LookChanged";
  }
  return "?";
}

using SystemEventHandler = std::function<void(SystemEvent)>;

class EventSource {
 public:
  virtual ~EventSource() = default;
  // Sets the handler and starts the events thread, then waits at most 5 s for its answer:
  // success, or an error text ("the events thread: {}", "the events thread did not answer",
  // or the notes of the sources that could not be registered, joined by "; "). Sources that
  // worked keep delivering whatever the answer. A second call returns success at once.
  virtual std::expected<void, std::string> start(SystemEventHandler handler) = 0;
  // After start: the events no source watches, each with why ("{} not watched ({})" in the
  // reports), keyed by the name they are counted under; empty where the platform watches all
  // or does not say.
  virtual std::map<std::string, std::string, std::less<>> unwatched() const { return {}; }
};

}  // namespace skydrift
