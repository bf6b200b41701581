// The user's time format from GetTimeFormatEx, without seconds.
#include <windows.h>

#include "main/utf16.hpp"
#include "panel/time_format.hpp"

namespace skydrift {

// Returns an empty string when the system gives no text, which callers must expect.
std::string hour_minute_text(const std::tm& local) {
  SYSTEMTIME when{};
  // std::tm counts years from 1900 and months from 0; SYSTEMTIME wants the full year and months
  // from 1.
  when.wYear = static_cast<WORD>(local.tm_year + 1900);
  when.wMonth = static_cast<WORD>(local.tm_mon + 1);
  when.wDay = static_cast<WORD>(local.tm_mday);
  when.wHour = static_cast<WORD>(local.tm_hour);
  when.wMinute = static_cast<WORD>(local.tm_min);
  wchar_t text[64] = {};
  const int written = GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, TIME_NOSECONDS, &when, nullptr,
                                      text, static_cast<int>(std::size(text)));
  // The count includes the terminating null and is 0 on failure, so "15:00" returns 6 and keeps 5
  // characters.
  if (written <= 1) return "";
  return utf8_from_utf16(std::wstring_view(text, static_cast<std::size_t>(written - 1)));
}

}  // namespace skydrift
