/*
 * Builds the version and help texts and looks through the arguments for the option that asks for
 * one of them. Nothing is printed here: the caller gets the text back, or nothing when the app
 * should start.
 */
#include "main/command_line.hpp"

#include <fmt/core.h>

namespace skydrift {

std::string version_text(std::string_view build_identity) {
  return fmt::format("Skydrift {}\n", build_identity);
}

std::string help_text(std::string_view build_identity) {
  return fmt::format(
      "Skydrift {}\n"
      "Skydrift: a car flies over the desktop. It lives in the tray: a left click on\n"
      "its icon opens the settings panel, a right click offers Play now and Quit.\n"
      "\n"
      "Usage: skydrift [--help | --version]\n"
      "  --help     print this text and end\n"
      "  --version  print the version and end\n"
      "Any other argument goes to the copy already running, which opens its panel.\n"
      "\n"
      "Settings: $XDG_CONFIG_HOME/com.brightmoor.skydrift/settings.json\n"
      "(usually ~/.config/com.brightmoor.skydrift/settings.json), set in the panel.\n",
      build_identity);
}

std::optional<std::string> answer_without_starting(const std::vector<std::string>& args,
                                                   std::string_view build_identity) {
  // Starts at 1 because the program path comes first; an empty list is fine, as the loop then does
  // not run. Options must match whole, so "--help=x" is passed over like any other argument.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--") break;
    if (args[i] == "--help") return help_text(build_identity);
    if (args[i] == "--version") return version_text(build_identity);
  }
  return std::nullopt;
}

}  // namespace skydrift
