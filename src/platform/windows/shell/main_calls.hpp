// Calls that a worker hands to this system's main loop and waits for.
#pragma once

#include "platform/main_calls.hpp"
#include "platform/windows/shell/main_loop.hpp"

namespace skydrift::win_shell {

using MainCalls = skydrift::MainCalls<MainLoop>;

}  // namespace skydrift::win_shell
