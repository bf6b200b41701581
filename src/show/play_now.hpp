// The app's Play now, shared by the tray menu ("tray menu") and the panel ("panel").
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "show/shows.hpp"

namespace skydrift {

struct PlayNowHooks {
  std::function<void(std::string line)> log;  // the app log's append
  // The schedule driver's played_now; empty (or doing nothing) while no driver runs.
  std::function<void()> played_now;
};

// Refused with a log line while a show is on; otherwise starts one and tells the schedule.
void request_play_now(Shows& shows, const PlayNowHooks& hooks, std::string_view source);

}  // namespace skydrift
