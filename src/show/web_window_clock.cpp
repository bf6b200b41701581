#include "show/web_window_clock.hpp"

#include <atomic>

namespace skydrift {

namespace {
// Ticks of the steady clock; 0 until a window has gone.
std::atomic<std::chrono::steady_clock::rep> gone_ticks{0};
}  // namespace

void note_web_window_gone() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  gone_ticks.store(now == 0 ? 1 : now, std::memory_order_relaxed);
}

std::optional<std::chrono::steady_clock::time_point> last_web_window_gone() {
  const auto ticks = gone_ticks.load(std::memory_order_relaxed);
  if (ticks == 0) return std::nullopt;
  return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(ticks));
}

}  // namespace skydrift
