/*
 * Picks the picture size that suits a notification area slot and turns a TrayImage into an HICON.
 * The choice only returns a reference into the image it was given, so that image must outlive the
 * result.
 */
#include "platform/windows/tray/tray_icon_image.hpp"

#include <cstring>

#include "platform/windows/common/error_text.hpp"

namespace skydrift::windows_tray {

const TrayImage& image_for_slot(const TrayImage& image, std::uint32_t slot) {
  const TrayImage* best = &image;
  // True only when the candidate is strictly better, so of equal widths the earlier one stays,
  // beginning with the image itself. For slot 20, widths 16, 32 and 24 give 24; with only 12 and
  // 16 the answer is 16.
  auto better = [slot](const TrayImage& candidate, const TrayImage& current) {
    const bool fits = candidate.width >= slot;
    const bool current_fits = current.width >= slot;
    if (fits != current_fits) return fits;
    // Among those that fit the smallest; among those too small the biggest.
    return fits ? candidate.width < current.width : candidate.width > current.width;
  };
  for (const auto& other : image.other_sizes) {
    if (better(other, *best)) best = &other;
  }
  return *best;
}

std::expected<win::UniqueHicon, std::string> make_icon(const TrayImage& image) {
  const auto pixels = static_cast<std::size_t>(image.width) * image.height;
  // The copy loop reads pixels * 4 bytes from rgba without further checks, so a buffer of another
  // length is refused here.
  if (image.width == 0 || image.height == 0 || image.rgba.size() != pixels * 4) {
    return std::unexpected(std::string("tray image: size and pixels disagree"));
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = static_cast<LONG>(image.width);
  info.bmiHeader.biHeight = -static_cast<LONG>(image.height);  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const win::UniqueGdiObject<HBITMAP> colour(
      CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!colour || !bits) return std::unexpected(win::last_error_text("CreateDIBSection"));
  auto* out = static_cast<std::uint8_t*>(bits);
  // A 32-bit DIB stores blue first, so red and blue change places; its rows are already a multiple
  // of four bytes, so one run covers the picture without padding.
  for (std::size_t at = 0; at < pixels * 4; at += 4) {
    out[at] = image.rgba[at + 2];
    out[at + 1] = image.rgba[at + 1];
    out[at + 2] = image.rgba[at];
    out[at + 3] = image.rgba[at + 3];
  }
  GdiFlush();
  // The alpha channel decides; the mask is only there because an icon needs one.
  const win::UniqueGdiObject<HBITMAP> mask(
      CreateBitmap(static_cast<int>(image.width), static_cast<int>(image.height), 1, 1, nullptr));
  if (!mask) return std::unexpected(win::last_error_text("CreateBitmap"));
  ICONINFO icon_info{};
  // CreateIconIndirect copies both bitmaps, so colour and mask can be freed on return while the
  // icon lives on.
  icon_info.fIcon = TRUE;
  icon_info.hbmMask = mask.get();
  icon_info.hbmColor = colour.get();
  win::UniqueHicon icon(CreateIconIndirect(&icon_info));
  if (!icon) return std::unexpected(win::last_error_text("CreateIconIndirect"));
  return icon;
}

}  // namespace skydrift::windows_tray
