// The names of the user notification states (the numbers of Windows'
// QUERY_USER_NOTIFICATION_STATE).
#pragma once

#include <cstdint>
#include <string_view>

namespace skydrift {

// The state's name; 5 and any number without a name read "accepts notifications".
std::string_view notification_state_name(std::uint32_t state);

}  // namespace skydrift
