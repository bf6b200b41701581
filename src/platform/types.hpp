// Plain values shared by the ports and the logic written against them.
#pragma once

#include <cstdint>
#include <string>

namespace skydrift {

// A native window or monitor rectangle in physical screen pixels.
struct Rect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// A native window: an X window id on Linux.
using NativeWindow = std::uint64_t;

struct Monitor {
  std::string name;
  Rect bounds;  // physical pixels
  double scale = 1.0;
  Rect work_area;  // physical pixels
};

}  // namespace skydrift
