// The away facts: the session's lock flag and connect state (WTSSessionInfoEx of this
// process's session), then whether the screensaver runs. The answer's decoding is separate so
// that any answer can be given to it.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "platform/system_facts.hpp"

namespace skydrift::windows_facts {

bool screensaver_running();
std::vector<AwayFact> away_facts();

// The facts from a WTSSessionInfoEx answer (none when the query failed).
std::vector<AwayFact> away_facts_from(std::optional<std::span<const std::byte>> answer,
                                      bool screensaver);

}  // namespace skydrift::windows_facts
