/*
 * Gets one video frame as RGBA bytes by running ffprobe and ffmpeg, and works out where the
 * picture lies in a window. The size is read first because raw output carries no dimensions; the
 * byte count is checked against it, and pixel lookup relies on it.
 */
#include "held_frame.hpp"

#include <fmt/core.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "../support/command.hpp"

namespace skydrift::show_e2e {

using skydrift::testing::run_command;

VideoFrame::Pixel VideoFrame::at(std::uint32_t x, std::uint32_t y) const {
  // Four bytes a pixel, row by row: at width 100, point (2, 1) starts at byte 408. The caller
  // keeps x and y inside the frame.
  const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

std::expected<VideoFrame, std::string> decode_frame(const std::string& path, int index) {
  // The size first, then the frame as raw RGBA (libvpx-vp9 keeps the alpha channel).
  auto size = run_command(fmt::format(
      "ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 '{}'",
      path));
  VideoFrame frame;
  if (size.status != 0 ||
      std::sscanf(size.out.c_str(), "%u,%u", &frame.width, &frame.height) != 2) {
    return std::unexpected("ffprobe: " + size.out);
  }
  char name[] = "/tmp/skydrift-e2e-frame.XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return std::unexpected(std::string("mkstemp failed"));
  // Only the name is needed: ffmpeg opens the path itself, with -y because mkstemp has already
  // created the file.
  close(fd);
  auto decoded = run_command(
      fmt::format("ffmpeg -v error -y -c:v libvpx-vp9 -i '{}' -vf 'select=eq(n\\,{})' -frames:v 1 "
                  "-pix_fmt rgba -f rawvideo '{}' 2>&1",
                  path, index, name));
  {
    std::ifstream in(name, std::ios::binary | std::ios::ate);
    const std::streamsize size_read = in ? static_cast<std::streamsize>(in.tellg()) : 0;
    frame.rgba.resize(static_cast<std::size_t>(std::max<std::streamsize>(size_read, 0)));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(frame.rgba.data()), size_read);
  }
  std::remove(name);
  if (decoded.status != 0) return std::unexpected("ffmpeg: " + decoded.out);
  // Catches empty or short output even when ffmpeg reports success.
  if (frame.rgba.size() != static_cast<std::size_t>(frame.width) * frame.height * 4) {
    return std::unexpected(
        fmt::format("ffmpeg gave {} bytes for frame {}", frame.rgba.size(), index));
  }
  return frame;
}

Fit fit_in(Rect window, std::uint32_t video_width, std::uint32_t video_height) {
  Fit fit;
  // The smaller ratio keeps the whole picture inside: 1000 x 500 in 1662 x 1080 scales by 1.662 to
  // 831 high, leaving 249 free above.
  fit.scale = std::min(static_cast<double>(window.width) / video_width,
                       static_cast<double>(window.height) / video_height);
  fit.left = window.x + (window.width - video_width * fit.scale) / 2;
  fit.top = window.y + window.height - video_height * fit.scale;
  return fit;
}

}  // namespace skydrift::show_e2e
