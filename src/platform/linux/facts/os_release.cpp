/*
 * Combines the os-release fields with the kernel release into one version text.
 */
#include "platform/linux/facts/os_release.hpp"

#include <sys/utsname.h>

#include <fstream>
#include <sstream>

#include "sys/linux_version.hpp"

namespace skydrift::linux_facts {

std::string version_text() {
  std::optional<OsRelease> fields;
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream file(path);
    // The first file that opens settles it; if neither does, the fields stay absent and the text
    // is built without them.
    if (!file) continue;
    std::ostringstream text;
    text << file.rdbuf();
    fields = parse_os_release(text.str());
    break;
  }
  utsname names{};
  const std::string release = uname(&names) == 0 ? std::string(names.release) : std::string();
  return linux_version_text(fields, release);
}

}  // namespace skydrift::linux_facts
