// The Windows version: the CurrentVersion key's values (none when the key cannot be opened),
// turned into the build number and the version text by the core's algorithm; and the kernel's
// own numbers from RtlGetVersion, which no compatibility shim rewrites.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sys/windows_version.hpp"

namespace skydrift::windows_facts {

std::optional<WindowsVersionValues> read_version_values();

std::uint32_t windows_build();
std::string windows_version_text();

struct KernelVersion {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t build = 0;
};
std::optional<KernelVersion> kernel_version();

}  // namespace skydrift::windows_facts
