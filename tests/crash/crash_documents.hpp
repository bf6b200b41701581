// The values the save loop writes, so the test knows every whole document it may find.
#pragma once

#include <string>
#include <vector>

namespace skydrift::crash {

// Long enough that a document takes more than one page, so a torn write shows.
inline const std::string kLongIcon(6000, 'i');
inline const std::string kShortProgram = "/usr/bin/skydrift";
inline const std::string kLongProgram = "/opt/" + std::string(6000, 'p') + "/sky drift";
inline const std::vector<std::string> kArgs = {"--autostart"};

}  // namespace skydrift::crash
