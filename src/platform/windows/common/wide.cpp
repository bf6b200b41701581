#include "platform/windows/common/wide.hpp"

#include "main/utf16.hpp"

namespace skydrift::win {

std::wstring widen(std::string_view utf8) {
  return utf16_from_utf8(utf8);
}

std::string narrow(std::wstring_view utf16) {
  return utf8_from_utf16(utf16);
}

}  // namespace skydrift::win
