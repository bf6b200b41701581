// Whether bytes read from outside are well-formed UTF-8.
#pragma once

#include <string_view>

namespace skydrift {

// No overlong forms, no surrogates, nothing past U+10FFFF, no cut-off sequence.
bool is_utf8(std::string_view text);

}  // namespace skydrift
