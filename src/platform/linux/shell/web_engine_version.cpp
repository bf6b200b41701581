// The runtime version of the WebKitGTK library the app runs on (not the headers it was built
// with): what the self-test report prints for its web engine.
#include <fmt/core.h>
#include <webkit2/webkit2.h>

#include "platform/linux/shell/linux_shell.hpp"

namespace skydrift::linux_shell {

std::expected<std::string, std::string> LinuxShell::web_engine_version() const {
  return fmt::format("{}.{}.{}", webkit_get_major_version(), webkit_get_minor_version(),
                     webkit_get_micro_version());
}

}  // namespace skydrift::linux_shell
