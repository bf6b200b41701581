/*
 * Words the refusal from kJsonDepthLimit, so text and limit agree.
 */
#include "main/json_depth.hpp"

#include <fmt/format.h>

namespace skydrift {

std::string too_deep_text() {
  return fmt::format("nested deeper than {} levels", kJsonDepthLimit);
}

}  // namespace skydrift
