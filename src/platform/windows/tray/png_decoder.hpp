// PNG bytes to straight-alpha RGBA pixels through the Windows Imaging Component. Any thread:
// COM is joined for the call (an apartment already there is used as it is).
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "platform/tray.hpp"

namespace skydrift::windows_tray {

std::expected<TrayImage, std::string> decode_png(std::span<const std::uint8_t> png);

}  // namespace skydrift::windows_tray
