/*
 * Turns PNG bytes into a TrayImage of tightly packed RGBA rows, and a TrayImage into either a
 * GdkPixbuf for GTK or a byte array in A, R, G, B order for D-Bus. The functions share no state,
 * and a pixbuf they return carries one reference that the caller must release.
 */
#include "platform/linux/tray/png_image.hpp"

#include <algorithm>
#include <cstring>

#include "platform/linux/common/glib_ptr.hpp"

namespace skydrift::linux_tray {

using linux_common::adopt;

std::expected<TrayImage, std::string> decode_png(std::span<const std::uint8_t> png) {
  if (png.empty()) return std::unexpected(std::string("PNG: no bytes"));
  auto loader = adopt(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader) return std::unexpected(std::string("PNG: no decoder"));
  GError* error = nullptr;
  const bool written = gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), &error);
  // The loader must be closed before its last reference goes, even after a failed write. In that
  // case the close gets no error slot, because GLib forbids overwriting an error already set.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &error : nullptr);
  if (!written || !closed) {
    std::string text = error && error->message ? error->message : "unreadable";
    if (error) g_error_free(error);
    return std::unexpected("PNG: " + text);
  }
  GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!decoded) return std::unexpected(std::string("PNG: no image"));
  auto rgba = adopt(gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0));
  if (!rgba || gdk_pixbuf_get_bits_per_sample(rgba.get()) != 8) {
    return std::unexpected(std::string("PNG: unsupported pixel format"));
  }
  TrayImage image;
  image.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(rgba.get()));
  image.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(rgba.get()));
  const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(rgba.get()));
  const guint8* pixels = gdk_pixbuf_read_pixels(rgba.get());
  const std::size_t row = std::size_t{image.width} * 4;
  image.rgba.resize(row * image.height);
  // Copied row by row because a pixbuf may pad its rows: stride can exceed width * 4, while
  // TrayImage has no gaps.
  for (std::uint32_t y = 0; y < image.height; ++y) {
    std::memcpy(image.rgba.data() + row * y, pixels + stride * y, row);
  }
  return image;
}

GdkPixbuf* pixbuf_of(const TrayImage& image) {
  if (image.width == 0 || image.height == 0 ||
      image.rgba.size() < std::size_t{image.width} * image.height * 4) {
    return nullptr;
  }
  // The pixbuf keeps its own reference to the copy.
  GBytes* raw = g_bytes_new(image.rgba.data(), image.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(raw, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                static_cast<int>(image.height), static_cast<int>(image.width * 4));
  g_bytes_unref(raw);
  return pixbuf;
}

// The longer side becomes `size`: 64x32 fitted to 22 gives 22x11. A very thin image keeps at least
// one pixel, as 100x1 at 22 would otherwise round down to a height of 0.
GdkPixbuf* pixbuf_fitted(const TrayImage& image, int size) {
  GdkPixbuf* pixbuf = pixbuf_of(image);
  const int longest = static_cast<int>(std::max(image.width, image.height));
  if (!pixbuf || size <= 0 || longest == size) return pixbuf;
  const int width = std::max(1, static_cast<int>(image.width) * size / longest);
  const int height = std::max(1, static_cast<int>(image.height) * size / longest);
  GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pixbuf, width, height, GDK_INTERP_BILINEAR);
  g_object_unref(pixbuf);
  return scaled;
}

// Moves alpha to the front of each pixel: 10 20 30 FF becomes FF 10 20 30. The output is as long
// as the input.
std::vector<std::uint8_t> argb32_of(const TrayImage& image) {
  std::vector<std::uint8_t> argb(image.rgba.size());
  for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    argb[i] = image.rgba[i + 3];
    argb[i + 1] = image.rgba[i];
    argb[i + 2] = image.rgba[i + 1];
    argb[i + 3] = image.rgba[i + 2];
  }
  return argb;
}

}  // namespace skydrift::linux_tray
