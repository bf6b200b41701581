// The core's system calls on Windows: localtime_s, _mkgmtime, _tzset, SetThreadDescription.
#include <pthread.h>
#include <windows.h>

#include <string>

#include "skydrift/schedule/system.hpp"

namespace skydrift::schedule {

std::optional<std::tm> local_fields(std::time_t when) {
  std::tm local{};
  if (localtime_s(&local, &when) != 0) return std::nullopt;
  return local;
}

std::optional<std::time_t> utc_moment(std::tm fields) {
  const std::time_t moment = _mkgmtime(&fields);
  if (moment == static_cast<std::time_t>(-1)) return std::nullopt;
  return moment;
}

void reread_time_zone() {
  _tzset();
}

void name_thread(std::thread& thread, std::string_view name) {
  // Windows 10 1607 and later; the toolchain's headers do not declare it, so it is looked up.
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  static const auto set_description = reinterpret_cast<SetDescription>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (set_description == nullptr) return;
  const std::wstring wide(name.begin(), name.end());  // the names are ASCII
  set_description(static_cast<HANDLE>(pthread_gethandle(thread.native_handle())), wide.c_str());
}

}  // namespace skydrift::schedule
