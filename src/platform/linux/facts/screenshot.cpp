/*
 * Copies a rectangle of the root window into a buffer of four bytes per pixel: blue, green, red
 * and a filler. The rectangle is checked before the server is asked, then rows are copied whole
 * when the image already has that layout, or rebuilt pixel by pixel from the colour masks.
 */
#include "platform/linux/facts/screenshot.hpp"

#include <X11/Xutil.h>
#include <fmt/format.h>

#include <bit>
#include <memory>

#include "platform/linux/facts/x_display.hpp"

namespace skydrift::linux_facts {

namespace {

struct ImageRelease {
  void operator()(XImage* image) const { XDestroyImage(image); }
};

// The 8-bit value of a channel given by its mask in a pixel.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
  // An empty mask would shift by the full width of the type and divide by zero below.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  const unsigned long value = (pixel & mask) >> shift;
  // Wider channels lose their low bits: 10-bit 1023 becomes 255. Narrower ones are scaled: 5-bit
  // 31 gives 255 and 16 gives 131.
  if (bits >= 8) return static_cast<std::uint8_t>(value >> (bits - 8));
  return static_cast<std::uint8_t>(value * 255 / ((1ul << bits) - 1));
}

}  // namespace

std::expected<Screenshot, std::string> screenshot(Rect rect) {
  if (rect.width == 0 || rect.height == 0) {
    return std::unexpected(fmt::format("screenshot: the rectangle {}x{} at ({}, {}) is empty",
                                       rect.width, rect.height, rect.x, rect.y));
  }
  XConnection x;
  if (!x.ok()) return std::unexpected("XOpenDisplay: cannot open the display");
  const auto screen = root_rect(x, x.root());
  if (!screen) return std::unexpected("XGetWindowAttributes: cannot read the root window");
  // The sums are 64-bit so that a large offset plus a large size cannot wrap round and pass the
  // bounds check.
  const std::int64_t right = std::int64_t{rect.x} + rect.width;
  const std::int64_t bottom = std::int64_t{rect.y} + rect.height;
  if (rect.x < 0 || rect.y < 0 || right > screen->width || bottom > screen->height) {
    return std::unexpected(
        fmt::format("screenshot: the rectangle {}x{} at ({}, {}) is not inside the screen {}x{}",
                    rect.width, rect.height, rect.x, rect.y, screen->width, screen->height));
  }
  std::unique_ptr<XImage, ImageRelease> image(
      XGetImage(x.get(), x.root(), rect.x, rect.y, rect.width, rect.height, AllPlanes, ZPixmap));
  const bool failed = x.sync_failed();
  if (!image || failed) return std::unexpected("XGetImage failed");
  Screenshot shot;
  shot.width = rect.width;
  shot.height = rect.height;
  shot.bgrx.resize(std::size_t{rect.width} * rect.height * 4);
  // In this layout pixel 0x00112233 lies in memory as 33 22 11 00, already in the output's order.
  const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                      image->red_mask == 0xff0000 && image->green_mask == 0xff00 &&
                      image->blue_mask == 0xff;
  for (std::uint32_t row = 0; row < rect.height; ++row) {
    std::uint8_t* out = shot.bgrx.data() + std::size_t{row} * rect.width * 4;
    if (direct) {
      // Rows are found by bytes_per_line, since the image may pad them beyond width times 4.
      const auto* in =
          reinterpret_cast<const std::uint8_t*>(image->data) +
          static_cast<std::size_t>(row) * static_cast<std::size_t>(image->bytes_per_line);
      std::copy(in, in + std::size_t{rect.width} * 4, out);
      continue;
    }
    for (std::uint32_t column = 0; column < rect.width; ++column, out += 4) {
      const unsigned long pixel =
          XGetPixel(image.get(), static_cast<int>(column), static_cast<int>(row));
      out[0] = channel(pixel, image->blue_mask);
      out[1] = channel(pixel, image->green_mask);
      out[2] = channel(pixel, image->red_mask);
      out[3] = 0;
    }
  }
  return shot;
}

}  // namespace skydrift::linux_facts
