// UTF-8 to UTF-16 and back, for the Win32 boundary: text is UTF-8 everywhere else. A wstring
// holds UTF-16 code units (on Windows wchar_t is 16 bits). Ill-formed input is never an error:
// each maximal ill-formed part of UTF-8, and each unpaired surrogate, becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace skydrift {

std::wstring utf16_from_utf8(std::string_view text);
std::string utf8_from_utf16(std::wstring_view text);

}  // namespace skydrift
