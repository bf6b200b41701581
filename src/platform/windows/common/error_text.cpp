#include "platform/windows/common/error_text.hpp"

#include <fmt/core.h>

#include <cstdint>

#include "platform/windows/common/wide.hpp"

namespace skydrift::win {

namespace {

std::string format_message(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text;
  if (length != 0 && buffer != nullptr) text.assign(buffer, length);
  if (buffer != nullptr) ::LocalFree(buffer);
  // The system ends its texts with a period and a line break: keep the words only.
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' ||
                           text.back() == L'.'))
    text.pop_back();
  return narrow(text);
}

}  // namespace

std::string system_message(DWORD code) {
  std::string text = format_message(code);
  if (text.empty()) return fmt::format("error {}", code);
  return text;
}

std::string error_code_text(std::string_view what, DWORD code) {
  return fmt::format("{}: {}", what, system_message(code));
}

std::string last_error_text(std::string_view what) {
  return error_code_text(what, ::GetLastError());
}

std::string hresult_text(std::string_view what, HRESULT hr) {
  std::string text = format_message(static_cast<DWORD>(hr));
  if (text.empty()) text = fmt::format("HRESULT 0x{:08X}", static_cast<std::uint32_t>(hr));
  return fmt::format("{}: {}", what, text);
}

}  // namespace skydrift::win
