// The About view's four links (the brand line, the car model, its author, its licence), in
// that order; ui/links.json is the one source, compiled in at configure time.
#pragma once

#include <string>
#include <vector>

namespace skydrift {

const std::vector<std::string>& about_links();

}  // namespace skydrift
