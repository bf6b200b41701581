// Tray images: PNG bytes decoded to straight RGBA, and RGBA turned into the pixbuf GTK shows
// and the ARGB32 rows a StatusNotifierItem sends.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "platform/tray.hpp"

namespace skydrift::linux_tray {

std::expected<TrayImage, std::string> decode_png(std::span<const std::uint8_t> png);

// A new pixbuf holding a copy of the pixels; none for an empty image.
GdkPixbuf* pixbuf_of(const TrayImage& image);

// The same, scaled to fit a square of `size` pixels keeping its proportions; as it is for a
// size of 0 or one it already fits exactly.
GdkPixbuf* pixbuf_fitted(const TrayImage& image, int size);

// A, R, G, B per pixel (network byte order), rows top-down.
std::vector<std::uint8_t> argb32_of(const TrayImage& image);

}  // namespace skydrift::linux_tray
