// The XEmbed icon in tint2's system tray, clicked with xdotool as a user would.
#include <gmock/gmock.h>

#include <chrono>
#include <iostream>

#include "platform/linux/facts/x11_windows.hpp"
#include "tray_fixture.hpp"

namespace skydrift::testing {
namespace {

using linux_tray::TrayKind;
using ::testing::ElementsAre;

bool inside(const Rect& inner, const Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y &&
         inner.x + static_cast<std::int64_t>(inner.width) <=
             outer.x + static_cast<std::int64_t>(outer.width) &&
         inner.y + static_cast<std::int64_t>(inner.height) <=
             outer.y + static_cast<std::int64_t>(outer.height);
}

class XembedTray : public TrayFixture {
 protected:
  void SetUp() override {
    tray.on_slot_changed([this] { ++slot_changes; });
    const auto start = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(build_tray());
    ASSERT_EQ(tray.kind(), TrayKind::xembed) << "no watcher on the bus: the XEmbed icon";
    ASSERT_TRUE(pump_until([&] { return tray.embedded() && tray.rect().has_value(); }))
        << "the icon did not reach the tray";
    const auto took =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
    RecordProperty("embed_ms", std::to_string(took.count()));
    std::cout << "tray: XEmbed icon in the tray " << took.count() << " ms after build\n";
    icon = *tray.rect();
  }
  Rect icon;
  int slot_changes = 0;
};

TEST_F(XembedTray, SitsInTint2sTrayWithItsSlot) {
  const auto area = linux_facts::tray_area_rect();
  ASSERT_TRUE(area) << "tint2 has no tray area";
  EXPECT_TRUE(inside(icon, *area))
      << icon.x << "," << icon.y << " " << icon.width << "x" << icon.height;
  // tint2 here gives tray icons 24 px; the choice follows the slot it gives.
  const TaskbarScale scale = tray.taskbar_scale();
  EXPECT_TRUE(scale.taskbar_found);
  EXPECT_EQ(scale.taskbar_height, 40u);
  EXPECT_EQ(scale.slot_metric, 24u);
  EXPECT_EQ(slot_changes, 1) << "the tray's slot is told once, when it is first known";
  const auto choice = choose_tray_icon(tray, [] { return false; });
  EXPECT_EQ(tray_icon_text(choice), "mono-dark-24 for a 24 px slot at 96 dpi, dark taskbar");
  EXPECT_TRUE(tray.has_icon("skydrift"));
  EXPECT_FALSE(tray.has_icon("other"));
}

TEST_F(XembedTray, LeftPressAloneDoesNothingAndTheReleaseOpensThePanel) {
  ASSERT_TRUE(xdotool("mousemove " + at(centre_of(icon)) + " mousedown 1"));
  ASSERT_TRUE(pump_until([&] { return !clicks.empty(); })) << "the press never arrived";
  pump_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(opens.empty());
  EXPECT_FALSE(tray.menu_shown());
  ASSERT_TRUE(xdotool("mouseup 1"));
  ASSERT_TRUE(pump_until([&] { return !opens.empty(); })) << "the release did not open";
  EXPECT_THAT(opens, ElementsAre(icon));
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[0].button, TrayButton::left);
  EXPECT_EQ(clicks[0].state, TrayButtonState::down);
  EXPECT_EQ(clicks[1].state, TrayButtonState::up);
  EXPECT_EQ(clicks[1].position, centre_of(icon));
  EXPECT_TRUE(requests.empty());
}

TEST_F(XembedTray, RightClickOpensTheMenuAndItsItemsReachTheHandler) {
  for (const char* id : {"play", "quit"}) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(xdotool("mousemove " + at(centre_of(icon)) + " click 3"));
    ASSERT_TRUE(pump_until([&] { return tray.menu_shown() && tray.menu_item_rect(id); }))
        << "no menu";
    pump_for(std::chrono::milliseconds(200));
    const Rect item = *tray.menu_item_rect(id);
    ASSERT_TRUE(xdotool("mousemove " + at(centre_of(item)) + " click 1"));
    ASSERT_TRUE(pump_until([&] { return !tray.menu_shown(); })) << "the menu stayed";
    pump_until([&] { return !requests.empty(); }, std::chrono::seconds(2));
  }
  EXPECT_THAT(requests, ElementsAre("hide_panel", "play_now(tray menu)", "exit(0)"));
  EXPECT_TRUE(opens.empty()) << "a right click never opens the panel";
}

}  // namespace
}  // namespace skydrift::testing
