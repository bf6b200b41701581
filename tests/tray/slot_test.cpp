// The XEmbed icon in a tray whose slot lies between two image sizes (22 px): the image chosen
// for it (24 px) is scaled to the slot, so the screen shows the whole car, bumpers included.
#include <gmock/gmock.h>

#include <cstddef>
#include <cstdlib>
#include <string>

#include "platform/linux/common/glib_ptr.hpp"
#include "platform/linux/tray/png_image.hpp"
#include "tray_fixture.hpp"

namespace skydrift::testing {
namespace {

[[maybe_unused]] auto* const desktop =
    ::testing::AddGlobalTestEnvironment(new TrayDesktop("--tray-icon-size 22"));

using linux_common::adopt;

struct Pixel {
  int r = 0, g = 0, b = 0;
};

Pixel pixel_at(GdkPixbuf* pixbuf, int x, int y) {
  const guint8* p = gdk_pixbuf_read_pixels(pixbuf) +
                    static_cast<std::ptrdiff_t>(y) * gdk_pixbuf_get_rowstride(pixbuf) +
                    static_cast<std::ptrdiff_t>(x) * gdk_pixbuf_get_n_channels(pixbuf);
  return {p[0], p[1], p[2]};
}

// How many pixels of the screen are not `image` laid over `under`. The tray's compositing
// may apply a pixel's alpha once or twice (tint2 blends the icon's already blended window
// again), so a channel passes anywhere between the two results, with a little slack.
int pixels_off(GdkPixbuf* screen, GdkPixbuf* image, Pixel under) {
  int off = 0;
  for (int y = 0; y < gdk_pixbuf_get_height(image); ++y) {
    for (int x = 0; x < gdk_pixbuf_get_width(image); ++x) {
      const guint8* p = gdk_pixbuf_read_pixels(image) +
                        static_cast<std::ptrdiff_t>(y) * gdk_pixbuf_get_rowstride(image) +
                        static_cast<std::ptrdiff_t>(x) * 4;
      const double alpha = p[3] / 255.0;
      const Pixel seen = pixel_at(screen, x, y);
      const int seen_channels[3] = {seen.r, seen.g, seen.b};
      const int under_channels[3] = {under.r, under.g, under.b};
      bool fits = true;
      for (int c = 0; c < 3; ++c) {
        const double once = p[c] * alpha + under_channels[c] * (1 - alpha);
        const double twice = p[c] * alpha * alpha + under_channels[c] * (1 - alpha * alpha);
        const double low = std::min(once, twice) - 6, high = std::max(once, twice) + 6;
        fits = fits && seen_channels[c] >= low && seen_channels[c] <= high;
      }
      if (!fits) ++off;
    }
  }
  return off;
}

class SlotBetweenSizes : public TrayFixture {};

TEST_F(SlotBetweenSizes, TheChosenImageIsScaledToTheSlot) {
  ASSERT_NO_FATAL_FAILURE(build_tray());
  ASSERT_TRUE(pump_until([&] { return tray.embedded() && tray.rect().has_value(); }))
      << "the icon did not reach the tray";
  // The refresh the app runs once the slot is known.
  const auto choice = choose_tray_icon(tray, [] { return false; });
  EXPECT_EQ(tray_icon_text(choice), "mono-dark-24 for a 22 px slot at 96 dpi, dark taskbar");
  auto image = tray_icon_image(tray, choice);
  ASSERT_TRUE(image);
  tray.set_image(*image);
  const Rect icon = *tray.rect();
  ASSERT_EQ(icon.width, 22u);
  ASSERT_EQ(icon.height, 22u);

  auto source = adopt(linux_tray::pixbuf_of(*image));
  auto whole = adopt(gdk_pixbuf_scale_simple(source.get(), 22, 22, GDK_INTERP_BILINEAR));
  auto cropped = adopt(gdk_pixbuf_new_subpixbuf(source.get(), 1, 1, 22, 22));
  GdkWindow* root = gdk_get_default_root_window();
  const auto grab = [&] { return adopt(gdk_pixbuf_get_from_window(root, icon.x, icon.y, 22, 22)); };
  // The panel's colour beside the icon lies under its transparent pixels.
  auto beside = adopt(gdk_pixbuf_get_from_window(root, icon.x - 2, icon.y + 11, 1, 1));
  ASSERT_TRUE(beside);
  const Pixel under = pixel_at(beside.get(), 0, 0);

  int off = 0;
  const bool shown = pump_until([&] {
    auto screen = grab();
    off = screen ? pixels_off(screen.get(), whole.get(), under) : 22 * 22;
    return off == 0;
  });
  auto screen = grab();
  ASSERT_TRUE(screen);
  EXPECT_TRUE(shown) << off << " pixels are not those of the whole image at 22 px; "
                     << pixels_off(screen.get(), cropped.get(), under)
                     << " are not those of its centre crop";
  EXPECT_GT(pixels_off(screen.get(), cropped.get(), under), 20)
      << "the screen shows the centre of the 24 px image, cropped";
}

}  // namespace
}  // namespace skydrift::testing
