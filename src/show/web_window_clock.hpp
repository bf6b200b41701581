// The clock of the last web window's going: when a show or panel window was last destroyed.
// The self-test waits on it before it measures the idle app.
#pragma once

#include <chrono>
#include <optional>

namespace skydrift {

void note_web_window_gone();
std::optional<std::chrono::steady_clock::time_point> last_web_window_gone();

}  // namespace skydrift
