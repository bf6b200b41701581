// The Linux counterpart of the Windows version text: the distribution from os-release and the
// kernel release, in the shape "{} {}, kernel {}".
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace skydrift {

using OsRelease = std::map<std::string, std::string, std::less<>>;

// KEY=value lines; values may be quoted ("..." with \-escapes, or '...'); comments, blank and
// malformed lines are skipped.
OsRelease parse_os_release(std::string_view text);

// "{NAME} {VERSION_ID}, kernel {kernel release}"; NAME defaults to "Linux" and VERSION_ID to
// nothing; "unknown (os-release)" when no os-release file could be read (none).
std::string linux_version_text(const std::optional<OsRelease>& os_release,
                               std::string_view kernel_release);

}  // namespace skydrift
