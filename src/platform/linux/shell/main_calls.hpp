// Calls that a worker hands to this system's main loop and waits for.
#pragma once

#include "platform/linux/shell/main_loop.hpp"
#include "platform/main_calls.hpp"

namespace skydrift::linux_shell {

using MainCalls = skydrift::MainCalls<MainLoop>;

}  // namespace skydrift::linux_shell
