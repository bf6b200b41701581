#include "platform/windows/facts/version.hpp"

#include <windows.h>

#include <bit>

#include "platform/windows/common/handles.hpp"
#include "platform/windows/common/registry.hpp"
#include "platform/windows/common/wide.hpp"

namespace skydrift::windows_facts {

namespace {

constexpr wchar_t kCurrentVersion[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

std::optional<std::string> text_value(HKEY key, const wchar_t* name) {
  auto text = win::read_string(key, L"", name);
  if (!text) return std::nullopt;
  return win::narrow(*text);
}

}  // namespace

std::optional<WindowsVersionValues> read_version_values() {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCurrentVersion, 0, KEY_READ, &opened) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  const win::UniqueHkey key(opened);
  WindowsVersionValues values;
  values.current_build_number = text_value(key.get(), L"CurrentBuildNumber");
  if (auto ubr = win::read_dword(key.get(), L"", L"UBR")) values.ubr = *ubr;
  values.product_name = text_value(key.get(), L"ProductName");
  values.display_version = text_value(key.get(), L"DisplayVersion");
  return values;
}

std::uint32_t windows_build() {
  const auto values = read_version_values();
  if (!values || !values->current_build_number) return 0;
  return parse_windows_build(*values->current_build_number);
}

std::string windows_version_text() {
  return skydrift::windows_version_text(read_version_values());
}

std::optional<KernelVersion> kernel_version() {
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (!ntdll) return std::nullopt;
  auto* const address = GetProcAddress(ntdll, "RtlGetVersion");
  if (!address) return std::nullopt;
  const auto rtl_get_version = std::bit_cast<RtlGetVersionFn>(address);
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (rtl_get_version(&info) != 0) return std::nullopt;
  return KernelVersion{info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber};
}

}  // namespace skydrift::windows_facts
