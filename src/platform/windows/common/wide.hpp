// UTF-8 inside, UTF-16 at the Win32 boundary: the two conversions. Bytes or code units that
// do not convert become U+FFFD; neither call fails.
#pragma once

#include <string>
#include <string_view>

namespace skydrift::win {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace skydrift::win
