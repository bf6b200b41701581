// What a test reads of an X window (tests/support/x_window.hpp reads it), without X's headers.
#pragma once

#include "platform/types.hpp"

namespace skydrift::testing {

struct XWindowFacts {
  Rect rect;  // on the root, physical pixels
  int depth = 0;
  bool override_redirect = false;
  bool viewable = false;
  int input_rectangles = -1;  // of the input shape
};

}  // namespace skydrift::testing
