// How deep a JSON value read from a page or a file may nest: the values are copied, compared
// and written by recursion, so a value nested without bound would overflow the stack. Levels
// count arrays and objects, the outermost one (an argument object, a settings document) first.
#pragma once

#include <cstddef>
#include <string>

namespace skydrift {

inline constexpr std::size_t kJsonDepthLimit = 128;

// "nested deeper than 128 levels"
std::string too_deep_text();

}  // namespace skydrift
