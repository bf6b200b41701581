// The two questions a user asks of the command line, --version and --help, answered before
// anything of the app starts. Every other argument is left for the running copy.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skydrift {

// The text to print for `args` (the process's arguments, the program first), or nothing when
// the app should start as usual. The first of --help and --version wins; nothing after "--"
// counts as an option.
std::optional<std::string> answer_without_starting(const std::vector<std::string>& args,
                                                   std::string_view build_identity);

std::string version_text(std::string_view build_identity);
std::string help_text(std::string_view build_identity);

}  // namespace skydrift
