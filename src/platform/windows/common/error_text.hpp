// Error texts from the system's own messages: "{what}: {message}" for the calling thread's
// last error or an HRESULT, as FormatMessageW words them.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace skydrift::win {

// The system's text for an error code, trimmed; "error {code}" when it has none.
std::string system_message(DWORD code);
// "{what}: {text of GetLastError()}". Read the last error before anything else can change it.
std::string last_error_text(std::string_view what);
std::string error_code_text(std::string_view what, DWORD code);
std::string hresult_text(std::string_view what, HRESULT hr);

}  // namespace skydrift::win
