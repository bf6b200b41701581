// The shell events of other processes (foreground 0x0003 to capture end 0x0009) through one
// out-of-context WinEvent hook on the main thread. One watch at a time; main thread only.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>

namespace skydrift::win_shell {

// A second start replaces the handler and keeps the hook.
std::expected<void, std::string> start_shell_events(std::function<void(std::uint32_t)> handler);
void stop_shell_events();

}  // namespace skydrift::win_shell
