// The icon the notification area shows: the picture's size chosen for the slot, made into an
// HICON with its alpha.
#pragma once

#include <windows.h>

#include <cstdint>
#include <expected>
#include <string>

#include "platform/tray.hpp"
#include "platform/windows/common/handles.hpp"

namespace skydrift::windows_tray {

// Of the image and its other sizes: the smallest not below the slot, else the biggest.
const TrayImage& image_for_slot(const TrayImage& image, std::uint32_t slot);

// An alpha icon of the image's pixels (straight RGBA, rows top-down).
std::expected<win::UniqueHicon, std::string> make_icon(const TrayImage& image);

}  // namespace skydrift::windows_tray
