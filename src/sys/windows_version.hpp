// The Windows version text and build number, from the values of the CurrentVersion key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace skydrift {

// The values read from HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion; absent ones are none.
struct WindowsVersionValues {
  std::optional<std::string> current_build_number;
  std::optional<std::uint32_t> ubr;
  std::optional<std::string> product_name;
  std::optional<std::string> display_version;
};

// A decimal unsigned 32-bit number with an optional leading "+"; anything else gives 0.
std::uint32_t parse_windows_build(std::string_view text);

// "{product} {display version}, build {build}{.UBR}", with "Windows 10" read as "Windows 11"
// from build 22000 on; "unknown (registry)" when the key cannot be opened (none).
std::string windows_version_text(const std::optional<WindowsVersionValues>& key);

}  // namespace skydrift
