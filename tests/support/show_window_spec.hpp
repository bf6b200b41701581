// The kind of window a show plays in, as `Shows` asks the shell for one: for tests and benches
// that make a show window of their own.
#pragma once

#include <string>
#include <utility>

#include "platform/shell.hpp"
#include "platform/types.hpp"

namespace skydrift::testing {

// At `place` (a scale of 1), hidden until shown, over everything, see-through, never focused.
inline WebWindowSpec show_window_spec(std::string label, std::string url, Rect place) {
  WebWindowSpec spec;
  spec.label = std::move(label);
  spec.url = std::move(url);
  spec.width = place.width;
  spec.height = place.height;
  spec.x = place.x;
  spec.y = place.y;
  spec.background_rgba = 0;
  spec.topmost = true;
  spec.transparent = true;
  spec.focusable = false;
  spec.overlay = true;
  return spec;
}

}  // namespace skydrift::testing
