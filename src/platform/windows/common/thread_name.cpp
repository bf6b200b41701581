#include "platform/windows/common/thread_name.hpp"

#include <windows.h>

#include "platform/windows/common/wide.hpp"

namespace skydrift::win {

void name_this_thread(std::string_view name) {
  // Windows 10 1607 and later; looked up so that older systems still start.
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return;
  FARPROC found = ::GetProcAddress(kernel, "SetThreadDescription");
  if (found == nullptr) return;
  // Through the generic function type, which the compiler accepts as a cast between any two.
  auto set = reinterpret_cast<SetDescription>(reinterpret_cast<void (*)()>(found));
  const std::wstring wide = widen(name);
  set(::GetCurrentThread(), wide.c_str());
}

}  // namespace skydrift::win
