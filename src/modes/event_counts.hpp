// How often each system event arrived, for the mode check and the self-test report: a
// lock-guarded ordered map from the event's name to its count, fed by the events handler.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace skydrift {

// The names under which events are counted, in the order the reports list them.
inline constexpr std::array<std::string_view, 12> kEventNames = {
    "sleep",         "wake",         "screens off",  "screens on",     "lock",
    "unlock",        "session away", "session back", "screensaver on", "screensaver off",
    "clock changed", "look changed"};

class EventCounts {
 public:
  // Adds 1 to the name's count. Any thread.
  void count_event(std::string_view name);
  // A copy of the counts (names never counted are absent).
  std::map<std::string, std::uint32_t, std::less<>> snapshot() const;
  // "{} {}" (name, count; 0 for an event that never came) for every name of kEventNames,
  // in that order, joined by ", "; "{} not watched ({})" with the reason for a name no source
  // watches.
  std::string summary() const;
  // The events no source watches, by name, with why (EventSource::unwatched).
  void set_unwatched(std::map<std::string, std::string, std::less<>> unwatched);

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::uint32_t, std::less<>> counts_;
  std::map<std::string, std::string, std::less<>> unwatched_;
};

// The process's record, created empty on first use.
EventCounts& event_counts();

}  // namespace skydrift
