// Bytes read from outside as UTF-8: whether they are well-formed, and a well-formed copy.
#pragma once

#include <string>
#include <string_view>

namespace skydrift {

// No overlong forms, no surrogates, nothing past U+10FFFF, no cut-off sequence.
bool is_utf8(std::string_view text);

// `text` with each maximal ill-formed piece replaced by U+FFFD (as Unicode recommends); a
// well-formed text comes back unchanged.
std::string to_valid_utf8(std::string_view text);

}  // namespace skydrift
