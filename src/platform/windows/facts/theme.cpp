#include "platform/windows/facts/theme.hpp"

#include <windows.h>

#include "platform/windows/common/registry.hpp"

namespace skydrift::windows_facts {

namespace {

constexpr wchar_t kPersonalize[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

}  // namespace

std::optional<std::uint32_t> apps_use_light_theme() {
  return win::read_dword(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme");
}

std::optional<std::uint32_t> system_uses_light_theme() {
  return win::read_dword(HKEY_CURRENT_USER, kPersonalize, L"SystemUsesLightTheme");
}

bool apps_theme_dark() {
  return apps_use_light_theme() == 0u;
}

bool taskbar_theme_light() {
  return system_uses_light_theme() == 1u;
}

}  // namespace skydrift::windows_facts
