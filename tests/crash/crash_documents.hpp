// The values the save loop writes, so the test knows every whole document it may find.
#pragma once

#include <string>
#include <vector>

namespace skydrift::crash {

// Long enough that a document takes more than one page, so a torn write shows.
inline const std::string kLongIcon(6000, 'i');
// Programs that are there, as the login item writes only entries the desktop can load; the
// long one's path runs through "/." steps to stay under the system's path limit.
inline const std::string kShortProgram = "/usr/bin/true";
inline std::string long_program() {
  std::string path = "/usr/bin";
  while (path.size() < 4000) path += "/.";
  return path + "/true";
}
inline const std::string kLongProgram = long_program();
inline const std::vector<std::string> kArgs = {"--autostart"};

}  // namespace skydrift::crash
