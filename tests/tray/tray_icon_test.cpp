/*
 * Checks how the tray picks, names and refreshes its icon, using a fake tray instead of a desktop.
 * A TaskbarScale gives a slot and dpi, and these with the theme answer and a style give the image
 * name and its PNG bytes. Refreshing repeats that choice, compares its text with the one kept in a
 * TrayIconText, and only on a difference writes a line and tries to set the image. The later tests
 * therefore depend on state carried from one refresh to the next.
 */
#include "tray/tray_icon.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "fake_tray.hpp"

namespace skydrift {
namespace {

using testing::FakeTray;

// The scale stays at 1.0, so cases built here expect 96 dpi whatever slot they name.
TaskbarScale with_slot(std::uint32_t slot) {
  TaskbarScale scale;
  scale.taskbar_found = true;
  scale.taskbar_scale = 1.0;
  scale.slot_metric = slot;
  return scale;
}

// Leaves slot_metric at its default, so the slot has to come from the scale: 144 / 96 = 1.5, and
// 16 px times 1.5 gives 24.
TaskbarScale at_dpi_without_metric(double dpi) {
  TaskbarScale scale;
  scale.taskbar_found = true;
  scale.taskbar_scale = dpi / 96.0;
  return scale;
}

struct SlotCase {
  TaskbarScale scale;
  std::uint32_t slot;
  std::uint32_t dpi;
  std::uint32_t size;
};

// A slot without an image of its own size takes another: 28 gets the 32 px image, and 56 gets the
// 48 px one. The reported slot stays the real one, not the image's size.
TEST(ChooseTrayIcon, SlotTableOnBothThemes) {
  const std::vector<SlotCase> cases = {
      {with_slot(16), 16, 96, 16},
      {with_slot(20), 20, 96, 20},
      {with_slot(24), 24, 96, 24},
      {with_slot(28), 28, 96, 32},
      {with_slot(48), 48, 96, 48},
      {with_slot(56), 56, 96, 48},
      {at_dpi_without_metric(144), 24, 144, 24},
      {at_dpi_without_metric(96), 16, 96, 16},
  };
  FakeTray tray;
  tray.names = testing::builtin_names();
  for (const bool light : {false, true}) {
    for (const auto& c : cases) {
      tray.set_scale(c.scale);
      const auto choice = choose_tray_icon(tray, [light] { return light; });
      const std::string name =
          std::string(light ? "mono-light-" : "mono-dark-") + std::to_string(c.size);
      SCOPED_TRACE(name);
      EXPECT_EQ(choice.name, name);
      EXPECT_EQ(choice.slot, c.slot);
      EXPECT_EQ(choice.dpi, c.dpi);
      EXPECT_EQ(choice.light_taskbar, light);
      // The fake's PNG bytes spell the image's name, so this proves which image was loaded, not
      // just which name was worked out.
      EXPECT_EQ(std::string(choice.png.begin(), choice.png.end()), name);
    }
  }
}

// A known taskbar scale wins over the system's: 2.0 gives 32 px at 192 dpi. With no taskbar, or a
// scale of 0, the system's 1.5 gives 24 px at 144 dpi.
TEST(ChooseTrayIcon, DpiFallsBackToTheSystemsWithoutATaskbar) {
  TaskbarScale scale;
  scale.taskbar_found = false;
  scale.taskbar_scale = 2.0;  // ignored without a taskbar
  scale.system_scale = 1.5;
  EXPECT_EQ(tray_slot_and_dpi(scale), (SlotAndDpi{24, 144}));
  scale.taskbar_found = true;
  scale.taskbar_scale = 0;  // a taskbar whose scale is unknown
  EXPECT_EQ(tray_slot_and_dpi(scale), (SlotAndDpi{24, 144}));
  scale.taskbar_scale = 2.0;
  EXPECT_EQ(tray_slot_and_dpi(scale), (SlotAndDpi{32, 192}));
}

TEST(ChooseTrayIcon, OtherStylesAndMissingImages) {
  EXPECT_EQ(tray_icon_name("tall", true, 40), "tall-40");
  EXPECT_EQ(tray_icon_name("mono", false, 20), "mono-dark-20");
  FakeTray tray;
  tray.names = {"tight-16"};
  tray.set_scale(with_slot(24));
  // No theme answer counts as a dark taskbar; a name that is not built in takes tight-16.
  const auto choice = choose_tray_icon(tray, nullptr, "plate");
  // The choice keeps the name it asked for even though the bytes come from the fallback, so the
  // text names plate-24 too.
  EXPECT_EQ(choice.name, "plate-24");
  EXPECT_EQ(std::string(choice.png.begin(), choice.png.end()), "tight-16");
  EXPECT_EQ(tray_icon_text(choice), "plate-24 for a 24 px slot at 96 dpi, dark taskbar");
}

TEST(TrayStyleDescription, TheFourStylesAndNoOther) {
  EXPECT_EQ(tray_style_description("tight"), "A: silhouette, edge to edge");
  EXPECT_EQ(tray_style_description("tall"), "B: taller, bigger wheels");
  EXPECT_EQ(tray_style_description("plate"), "C: on a dark plate");
  EXPECT_EQ(tray_style_description(kTrayIconStyle), "D: white/black like Windows' own");
  // Style names are case-sensitive, and an unknown one gives an empty description.
  EXPECT_EQ(tray_style_description("Mono"), "");
}

TEST(TrayIconImage, AnImageThatDoesNotDecodeStopsWithItsText) {
  FakeTray tray;
  TrayIconChoice choice;
  choice.png = {'b', 'r', 'o', 'k', 'e', 'n'};
  ASSERT_FALSE(tray_icon_image(tray, choice));
  EXPECT_EQ(tray_icon_image(tray, choice).error(), "tray icon PNG");
}

// Fixture whose state outlives each refresh, so a second call with the same look counts as
// unchanged. It starts with an icon present, a 16 px slot and a dark taskbar.
class RefreshTrayIcon : public ::testing::Test {
 protected:
  void SetUp() override {
    tray.names = testing::builtin_names();
    tray.built = true;
    tray.set_scale(with_slot(16));
  }
  bool refresh() {
    return refresh_tray_icon(
        tray, [this] { return light.load(); },
        [this](std::string line) {
          // Several threads refresh at once in the last test, and each may report through this
          // callback, so the vector is guarded.
          std::lock_guard lock(mutex);
          lines.push_back(std::move(line));
        },
        state);
  }
  FakeTray tray;
  TrayIconText state;
  std::atomic<bool> light{false};
  std::mutex mutex;
  std::vector<std::string> lines;
};

TEST_F(RefreshTrayIcon, AChangedLookWritesOneLineAndAnUnchangedOneNothing) {
  EXPECT_EQ(state.last(), "");
  EXPECT_TRUE(refresh());
  EXPECT_THAT(lines, ::testing::ElementsAre(
                         "tray icon: mono-dark-16 for a 16 px slot at 96 dpi, dark taskbar"));
  EXPECT_EQ(tray.images_set, 1);
  // The fake puts the name's length in the first byte: 12 for mono-dark-16, where mono-light-16
  // would give 13.
  EXPECT_EQ(tray.last_image.rgba.front(), std::string("mono-dark-16").size());

  EXPECT_FALSE(refresh());
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_EQ(tray.images_set, 1);

  light = true;
  EXPECT_TRUE(refresh());
  EXPECT_FALSE(refresh());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "tray icon: mono-light-16 for a 16 px slot at 96 dpi, light taskbar");
  EXPECT_EQ(state.last(), "mono-light-16 for a 16 px slot at 96 dpi, light taskbar");
  EXPECT_EQ(tray.images_set, 2);
}

TEST_F(RefreshTrayIcon, WithoutTheIconTheTextIsStillStoredAndWritten) {
  tray.built = false;  // no icon "skydrift"
  EXPECT_TRUE(refresh());
  EXPECT_EQ(tray.images_set, 0);
  EXPECT_EQ(lines.size(), 1u);
  // The text was stored although there was no icon to set, so the same look is not reported again.
  EXPECT_FALSE(refresh());
  tray.built = true;
  tray.names = {"broken"};  // nothing decodes: the old image stays
  // The new slot changes the text, which makes the refresh go on to the image that fails to
  // decode.
  tray.set_scale(with_slot(40));
  EXPECT_TRUE(refresh());
  EXPECT_EQ(tray.images_set, 0);
  EXPECT_EQ(lines.size(), 2u);
}

TEST_F(RefreshTrayIcon, ConcurrentRefreshesApplyAChangeOnce) {
  ASSERT_TRUE(refresh());
  for (int round = 0; round < 20; ++round) {
    // Round 0 turns the theme light after the dark first refresh, and each later round flips it,
    // so every round holds exactly one change for its eight threads.
    light = round % 2 == 0;
    std::atomic<int> changed{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
      threads.emplace_back([&] {
        if (refresh()) ++changed;
      });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(changed.load(), 1) << "round " << round;
  }
  // One from the first refresh plus one for each of the 20 rounds.
  EXPECT_EQ(lines.size(), 21u);
  EXPECT_EQ(tray.images_set, 21);
}

}  // namespace
}  // namespace skydrift
