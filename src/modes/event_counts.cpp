#include "modes/event_counts.hpp"

#include <fmt/format.h>

namespace skydrift {

void EventCounts::count_event(std::string_view name) {
  std::lock_guard lock(mutex_);
  auto found = counts_.find(name);
  if (found == counts_.end()) {
    counts_.emplace(std::string(name), 1);
  } else {
    ++found->second;
  }
}

std::map<std::string, std::uint32_t, std::less<>> EventCounts::snapshot() const {
  std::lock_guard lock(mutex_);
  return counts_;
}

std::string EventCounts::summary() const {
  const auto counts = snapshot();
  std::string text;
  for (const auto name : kEventNames) {
    const auto found = counts.find(name);
    if (!text.empty()) text += ", ";
    text += fmt::format("{} {}", name, found == counts.end() ? 0u : found->second);
  }
  return text;
}

EventCounts& event_counts() {
  static EventCounts counts;
  return counts;
}

}  // namespace skydrift
