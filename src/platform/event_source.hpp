// EventSource: the system events thread ("skydrift-events").
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>

namespace skydrift {

enum class SystemEventKind {
  sleep,
  wake,
  screens_off,
  screens_on,
  screens_dimmed,
  lock,
  unlock,
  session_away,
  session_back,
  screensaver_on,
  screensaver_off,
  clock_changed,
  zone_changed,
  look_changed,
};

struct SystemEvent {
  SystemEventKind kind;
  std::string detail;  // what the source said, for the log line
};

class EventSource {
 public:
  virtual ~EventSource() = default;
  // Starts the events thread; the answer comes within 5 s: success, or an error text
  // (notes of sources that could not be registered joined by "; ").
  virtual std::expected<void, std::string> start(std::function<void(const SystemEvent&)> handler) = 0;
};

}  // namespace skydrift
