// Names the calling thread for debuggers and process tools (SetThreadDescription, where the
// system has it; elsewhere nothing happens).
#pragma once

#include <string_view>

namespace skydrift::win {

void name_this_thread(std::string_view name);

}  // namespace skydrift::win
