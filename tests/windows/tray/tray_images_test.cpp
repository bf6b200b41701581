// The tray's images without a desktop: the built-in PNGs through WIC, the picture for a slot,
// the slot for a DPI, the icon made of the pixels, and a tray not yet built.
#include "platform/windows/tray/tray_images.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <string>
#include <vector>

#include "platform/windows/common/handles.hpp"
#include "platform/windows/common/wide.hpp"
#include "platform/windows/tray/png_decoder.hpp"
#include "platform/windows/tray/tray_icon_image.hpp"
#include "platform/windows/tray/windows_tray.hpp"

namespace skydrift::windows_tray {
namespace {

// Follows the tray's pictures from the built-in PNG bytes to an icon: decode to RGBA, pick the
// picture for a slot, get the slot from the DPI, then build an icon and read its pixels back.
// decoded() loads one picture by name, and family() attaches the other five sizes to the 16 px one
// for the slot test. The last test asks a tray that was not built for its state.
constexpr std::array<std::uint32_t, 6> kSizes = {16, 20, 24, 32, 40, 48};

TrayImage decoded(const std::string& name) {
  const auto png = built_in_image(name);
  EXPECT_TRUE(png) << name;
  // EXPECT_TRUE records a failure but goes on, so a missing picture has to be caught before it is
  // used. The caller then gets an empty image.
  if (!png) return {};
  auto image = decode_png(*png);
  EXPECT_TRUE(image) << name << ": " << image.error();
  return image ? *image : TrayImage{};
}

// The mono-dark family, the 16 px picture first as the tray's callers give it.
TrayImage family() {
  TrayImage image = decoded("mono-dark-16");
  for (const auto size : kSizes) {
    if (size != 16) image.other_sizes.push_back(decoded("mono-dark-" + std::to_string(size)));
  }
  return image;
}

TEST(TrayImages, ThirtyBuiltInImagesDecodeToTheirSize) {
  std::vector<std::string> names;
  for (const std::string style : {"tight", "tall", "plate", "mono-dark", "mono-light"}) {
    for (const auto size : kSizes) names.push_back(style + "-" + std::to_string(size));
  }
  // Five styles in six sizes make 30 names. The equal count, with each name found below, shows
  // that nothing else is built in.
  EXPECT_EQ(built_in_images().size(), names.size());
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    const TrayImage image = decoded(name);
    // The size follows the last hyphen; "mono-dark-16" has an earlier one, hence rfind.
    const auto size = static_cast<std::uint32_t>(std::stoul(name.substr(name.rfind('-') + 1)));
    EXPECT_EQ(image.width, size);
    EXPECT_EQ(image.height, size);
    // Four bytes a pixel and no padding between rows: a 16 px picture has 1024 bytes.
    EXPECT_EQ(image.rgba.size(), size * size * 4);
  }
  EXPECT_FALSE(built_in_image("mono-dark-17"));
  EXPECT_FALSE(built_in_image("128x128"));
}

// A white car on transparency: both kinds of pixel, in RGBA order.
TEST(TrayImages, MonoDarkIsWhiteOnTransparency) {
  const TrayImage image = decoded("mono-dark-32");
  std::size_t white = 0;
  std::size_t clear = 0;
  // One pixel a step, its alpha in the fourth byte. Half-transparent pixels, as on smooth edges,
  // count as neither kind.
  for (std::size_t at = 0; at < image.rgba.size(); at += 4) {
    if (image.rgba[at + 3] == 0) ++clear;
    if (image.rgba[at + 3] == 255 && image.rgba[at] > 200 && image.rgba[at + 1] > 200 &&
        image.rgba[at + 2] > 200) {
      ++white;
    }
  }
  EXPECT_GT(white, 20u);
  EXPECT_GT(clear, 200u);
}

TEST(TrayImages, WhatIsNotAPngIsAnError) {
  // Starts like a real PNG signature and then departs from it, so a look at the first four bytes
  // is not enough.
  const std::vector<std::uint8_t> junk = {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5, 6};
  EXPECT_FALSE(decode_png(junk));
  EXPECT_FALSE(decode_png({}));
}

TEST(IconImage, ThePictureForTheSlot) {
  const TrayImage image = family();
  // A slot takes its own size or the next larger one: 28 gets 32, not 24. Beyond the largest, 56
  // gets 48.
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> cases = {
      {10, 16}, {16, 16}, {20, 20}, {24, 24}, {28, 32}, {32, 32}, {40, 40}, {48, 48}, {56, 48}};
  for (const auto& [slot, side] : cases) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(image_for_slot(image, slot).width, side);
  }
  // Without other sizes the one picture serves any slot, even a smaller one.
  TrayImage alone = decoded("tight-24");
  EXPECT_EQ(image_for_slot(alone, 16).width, 24u);
}

TEST(IconImage, SlotAtEachDpi) {
  // The slot is 16 px at 96 DPI and grows in proportion: 16 * 120 / 96 = 20.
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> cases = {
      {96, 16}, {120, 20}, {144, 24}, {192, 32}};
  for (const auto& [dpi, slot] : cases) {
    SCOPED_TRACE(dpi);
    EXPECT_EQ(slot_for_dpi(dpi), slot);
  }
}

TEST(IconImage, AnIconOfThePixels) {
  TrayImage image;
  image.width = 2;
  image.height = 2;
  // Red opaque, green half, blue clear, white opaque.
  image.rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 255, 255, 255, 255};
  auto icon = make_icon(image);
  ASSERT_TRUE(icon) << icon.error();
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon->get(), &info));
  // GetIconInfo creates both bitmaps for the caller, who must delete them; the mask is owned here
  // for that reason alone.
  const win::UniqueGdiObject<HBITMAP> colour(info.hbmColor);
  const win::UniqueGdiObject<HBITMAP> mask(info.hbmMask);
  BITMAPINFO header{};
  header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  header.bmiHeader.biWidth = 2;
  // A negative height asks for the rows from the top down, in the order of image.rgba.
  header.bmiHeader.biHeight = -2;
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 32;
  header.bmiHeader.biCompression = BI_RGB;
  std::array<std::uint8_t, 16> bgra{};
  const win::WindowDc screen(nullptr);
  ASSERT_EQ(GetDIBits(screen.get(), colour.get(), 0, 2, bgra.data(), &header, DIB_RGB_COLORS), 2);
  // Windows keeps blue first, so red {255, 0, 0, 255} reads back as {0, 0, 255, 255}. The
  // half-transparent green is still 255: the colours are not multiplied by alpha.
  const std::array<std::uint8_t, 16> expected = {0,   0, 255, 255, 0,   255, 0,   128,
                                                 255, 0, 0,   0,   255, 255, 255, 255};
  EXPECT_EQ(bgra, expected);

  TrayImage wrong = image;
  // 15 bytes cannot fill 2 x 2 pixels of four bytes, and make_icon() must refuse them.
  wrong.rgba.pop_back();
  EXPECT_FALSE(make_icon(wrong));
}

TEST(Tray, NothingBeforeBuild) {
  WindowsTray tray;
  // An image may be set before the tray is built; it does not add an icon.
  tray.set_image(decoded("mono-dark-16"));
  EXPECT_FALSE(tray.added());
  EXPECT_FALSE(tray.has_icon("skydrift"));
  EXPECT_EQ(tray.window(), 0u);
  EXPECT_FALSE(tray.rect());
  // The built-in pictures can be had by name without a built tray.
  ASSERT_TRUE(tray.icon_png("mono-light-48"));
  EXPECT_FALSE(tray.icon_png("mono-light-49"));
}

}  // namespace
}  // namespace skydrift::windows_tray
