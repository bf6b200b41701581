// The apps' and the taskbar's theme from the Personalize key of the current user. A value that
// is missing, of another type or size, or behind a refused key reads as unknown.
#pragma once

#include <cstdint>
#include <optional>

namespace skydrift::windows_facts {

std::optional<std::uint32_t> apps_use_light_theme();
std::optional<std::uint32_t> system_uses_light_theme();

bool apps_theme_dark();      // AppsUseLightTheme is 0
bool taskbar_theme_light();  // SystemUsesLightTheme is 1

}  // namespace skydrift::windows_facts
