/*
 * Counts events by name in an ordered map and renders the counts as one line of text. Counting,
 * reading and set_unwatched share one mutex, so they may run on different threads. summary walks
 * kEventNames, not the map, so a name counted but not in that list appears only in snapshot.
 */
#include "modes/event_counts.hpp"

#include <fmt/format.h>

#include <utility>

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

void EventCounts::set_unwatched(std::map<std::string, std::string, std::less<>> unwatched) {
  std::lock_guard lock(mutex_);
  unwatched_ = std::move(unwatched);
}

std::string EventCounts::summary() const {
  std::map<std::string, std::uint32_t, std::less<>> counts;
  std::map<std::string, std::string, std::less<>> unwatched;
  {
    // Both maps are copied under one lock, so they belong to the same moment; the text is built
    // after its release, so count_event need not wait for the formatting.
    std::lock_guard lock(mutex_);
    counts = counts_;
    unwatched = unwatched_;
  }
  std::string text;
  for (const auto name : kEventNames) {
    if (!text.empty()) text += ", ";
    // A zero of a source that is not watched would read as a fact.
    if (const auto why = unwatched.find(name); why != unwatched.end()) {
      text += fmt::format("{} not watched ({})", name, why->second);
      continue;
    }
    const auto found = counts.find(name);
    text += fmt::format("{} {}", name, found == counts.end() ? 0u : found->second);
  }
  return text;
}

EventCounts& event_counts() {
  static EventCounts counts;
  return counts;
}

}  // namespace skydrift
