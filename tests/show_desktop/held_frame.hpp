// One frame of the show's video, decoded with its alpha by ffmpeg (the file the bundle is
// built from), and how the show window maps screen points into it.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "platform/types.hpp"

namespace skydrift::show_e2e {

struct VideoFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // straight alpha, rows top-down

  struct Pixel {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
  };
  Pixel at(std::uint32_t x, std::uint32_t y) const;
};

// Frame `index` (from 0) of the WebM file at `path`.
std::expected<VideoFrame, std::string> decode_frame(const std::string& path, int index);

// The video as the page shows it in `window` (object-fit contain, standing on the bottom
// edge): the frame point under a screen point, if the picture covers it.
struct Fit {
  double scale = 1;
  double left = 0;  // screen x of the picture's left edge
  double top = 0;   // screen y of its top edge
};
Fit fit_in(Rect window, std::uint32_t video_width, std::uint32_t video_height);

}  // namespace skydrift::show_e2e
