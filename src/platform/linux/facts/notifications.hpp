// The user notification state from the notification server: Inhibited (do not disturb) reads
// as 2 (busy), anything else as 5 (accepts notifications); no server is an error.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

namespace skydrift::linux_facts {

std::expected<std::uint32_t, std::string> notification_state();

}  // namespace skydrift::linux_facts
