/*
 * Starts a show at once unless one is on, then tells the schedule; either hook may be empty and is
 * then skipped.
 */
#include "show/play_now.hpp"

#include <fmt/format.h>

namespace skydrift {

void request_play_now(Shows& shows, const PlayNowHooks& hooks, std::string_view source) {
  const auto log = [&](std::string line) {
    if (hooks.log) hooks.log(std::move(line));
  };
  if (shows.is_busy()) {
    log(fmt::format("Play now ({}): a show is on, ignored", source));
    return;
  }
  log(fmt::format("Play now ({})", source));
  shows.play_now();
  if (hooks.played_now) hooks.played_now();
}

}  // namespace skydrift
