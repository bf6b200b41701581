// The version text from os-release (/etc/os-release, else /usr/lib/os-release) and the
// kernel's release.
#pragma once

#include <string>

namespace skydrift::linux_facts {

std::string version_text();

}  // namespace skydrift::linux_facts
