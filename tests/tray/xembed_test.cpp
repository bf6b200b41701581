// The XEmbed icon in tint2's system tray, clicked with xdotool as a user would.
#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/facts/x11_windows.hpp"
#include "tray_fixture.hpp"

namespace skydrift::testing {
namespace {

using linux_tray::TrayKind;
using ::testing::ElementsAre;

// Shared edges count as inside. The sizes are widened to 64 bits before adding, so a right or
// bottom edge near the 32-bit limit cannot overflow.
bool inside(const Rect& inner, const Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y &&
         inner.x + static_cast<std::int64_t>(inner.width) <=
             outer.x + static_cast<std::int64_t>(outer.width) &&
         inner.y + static_cast<std::int64_t>(inner.height) <=
             outer.y + static_cast<std::int64_t>(outer.height);
}

// The lines tint2 has logged, from line `from` on.
std::vector<std::string> tint2_log(std::size_t from = 0) {
  std::ifstream in(std::string(std::getenv("SKYDRIFT_DESKTOP_DIR")) + "/tint2.log");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // The min keeps the erase range valid when the log has fewer lines than `from`; the result is
  // then empty.
  lines.erase(lines.begin(),
              lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())));
  return lines;
}

// Counts lines, not occurrences: a line holding the part twice counts once.
std::size_t lines_with(const std::vector<std::string>& lines, const std::string& part) {
  return static_cast<std::size_t>(std::ranges::count_if(
      lines, [&](const std::string& line) { return line.find(part) != std::string::npos; }));
}

// Builds the tray and waits until it sits in tint2's tray, so each test starts with a real icon
// rectangle to click on. What was seen before and during the build is kept for the tests to
// compare.
class XembedTray : public TrayFixture {
 protected:
  void SetUp() override {
    // Registered before the build, so that a slot change during the embedding is counted as well.
    tray.on_slot_changed([this] { ++slot_changes; });
    // Taken before the build, so a test can read only the lines logged since then and skip those
    // of earlier icons.
    tint2_lines_before = tint2_log().size();
    const auto start = std::chrono::steady_clock::now();
    // An ASSERT inside build_tray leaves only that function; this wrapper makes SetUp stop too.
    ASSERT_NO_FATAL_FAILURE(build_tray());
    // What the refresh right after the build sees.
    first_text = tray_icon_text(choose_tray_icon(tray, [] { return false; }));
    ASSERT_EQ(tray.kind(), TrayKind::xembed) << "no watcher on the bus: the XEmbed icon";
    ASSERT_TRUE(pump_until([&] { return tray.embedded() && tray.rect().has_value(); }))
        << "the icon did not reach the tray";
    const auto took =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
    RecordProperty("embed_ms", std::to_string(took.count()));
    std::cout << "tray: XEmbed icon in the tray " << took.count() << " ms after build\n";
    // Safe to dereference because the wait above ended only once the rectangle was known.
    icon = *tray.rect();
  }
  Rect icon;
  int slot_changes = 0;
  std::size_t tint2_lines_before = 0;
  std::string first_text;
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
  // The tray says its slot before it embeds the icon: the first choice already fits it, and
  // the embedding, with the same slot, tells nothing new.
  EXPECT_EQ(first_text, "mono-dark-24 for a 24 px slot at 96 dpi, dark taskbar");
  // The callback was set before the build, so zero covers the whole embedding, not just the time
  // after it.
  EXPECT_EQ(slot_changes, 0);
  const auto choice = choose_tray_icon(tray, [] { return false; });
  EXPECT_EQ(tray_icon_text(choice), "mono-dark-24 for a 24 px slot at 96 dpi, dark taskbar");
  EXPECT_TRUE(tray.has_icon("skydrift"));
  EXPECT_FALSE(tray.has_icon("other"));
}

TEST_F(XembedTray, TheTrayEmbedsTheIconOnce) {
  // tint2 logs "add_icon: {window} ({class})" and "remove_icon: {window} ({class})".
  ASSERT_TRUE(pump_until([&] { return lines_with(tint2_log(tint2_lines_before), "add_icon") > 0; }))
      << "tint2 logged no embedding";
  // One snapshot serves both checks, so added and removed windows are judged from the same lines.
  const auto lines = tint2_log(tint2_lines_before);
  std::vector<std::string> added;
  for (const auto& line : lines) {
    if (const auto at = line.find("add_icon: "); at != std::string::npos) {
      // 10 is the length of "add_icon: ", so the stream starts at the window, and reading one word
      // stops before the class in brackets.
      std::istringstream words(line.substr(at + 10));
      std::string window;
      words >> window;
      added.push_back(window);
    }
  }
  EXPECT_EQ(added.size(), 1u) << ::testing::PrintToString(lines);
  for (const auto& window : added) {
    // The space at the end keeps a window's id from matching a longer id that begins with the same
    // digits.
    EXPECT_EQ(lines_with(lines, "remove_icon: " + window + " "), 0u)
        << ::testing::PrintToString(lines);
  }
}

// Press and release are sent by separate xdotool calls, so the state between them can be checked.
TEST_F(XembedTray, LeftPressAloneDoesNothingAndTheReleaseOpensThePanel) {
  ASSERT_TRUE(xdotool("mousemove " + at(centre_of(icon)) + " mousedown 1"));
  ASSERT_TRUE(pump_until([&] { return !clicks.empty(); })) << "the press never arrived";
  // Gives a wrongly opened panel or menu time to show up before the checks that nothing happened.
  pump_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(opens.empty());
  EXPECT_FALSE(tray.menu_shown());
  ASSERT_TRUE(xdotool("mouseup 1"));
  ASSERT_TRUE(pump_until([&] { return !opens.empty(); })) << "the release did not open";
  EXPECT_THAT(opens, ElementsAre(icon));
  // Two clicks exactly, one for the press and one for the release; the checks below index both.
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[0].button, TrayButton::left);
  EXPECT_EQ(clicks[0].state, TrayButtonState::down);
  EXPECT_EQ(clicks[1].state, TrayButtonState::up);
  // The pointer has not moved since the press, so the release is reported at the icon's centre.
  EXPECT_EQ(clicks[1].position, centre_of(icon));
  // The X times of the press and the release, the release's going on with the open.
  EXPECT_NE(clicks[0].time, 0u);
  EXPECT_GE(clicks[1].time, clicks[0].time);
  // One open carrying the release's time, not the press's.
  EXPECT_THAT(open_times, ElementsAre(clicks[1].time));
  EXPECT_TRUE(requests.empty());
}

// Goes the whole way from a real right click through the shown menu to the fixture's hooks, once
// per item. The requests pile up over both rounds and are compared at the end.
TEST_F(XembedTray, RightClickOpensTheMenuAndItsItemsReachTheHandler) {
  for (const char* id : {"play", "quit"}) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(xdotool("mousemove " + at(centre_of(icon)) + " click 3"));
    // The menu being shown is not enough: the item's rectangle must be known too, as the next
    // click aims at its centre.
    ASSERT_TRUE(pump_until([&] { return tray.menu_shown() && tray.menu_item_rect(id); }))
        << "no menu";
    pump_for(std::chrono::milliseconds(200));
    const Rect item = *tray.menu_item_rect(id);
    ASSERT_TRUE(xdotool("mousemove " + at(centre_of(item)) + " click 1"));
    ASSERT_TRUE(pump_until([&] { return !tray.menu_shown(); })) << "the menu stayed";
    // A closed menu does not prove that the handler has run, so this gives the request up to two
    // seconds to arrive. The result is not checked here but by the comparison after the loop.
    pump_until([&] { return !requests.empty(); }, std::chrono::seconds(2));
  }
  // Play makes two requests, hiding the panel before it starts, and quit makes one.
  EXPECT_THAT(requests, ElementsAre("hide_panel", "play_now(tray menu)", "exit(0)"));
  EXPECT_TRUE(opens.empty()) << "a right click never opens the panel";
}

using TrayBuilding = TrayFixture;

// The refresh asks for the icon from the events thread while start-up may still be making it.
TEST_F(TrayBuilding, AnotherThreadFindsTheIconOnceItIsMade) {
  // Both threads use these flags without a lock, so they have to be atomic.
  std::atomic<bool> stop{false};
  std::atomic<bool> found{false};
  std::atomic<bool> wrong{false};
  std::thread reader([&] {
    while (!stop) {
      if (tray.has_icon("skydrift")) found = true;
      // Ids that were never built, the empty one included, must not be found at any moment, even
      // halfway through the build.
      if (tray.has_icon("other") || tray.has_icon("")) wrong = true;
    }
  });
  ASSERT_NO_FATAL_FAILURE(build_tray());
  // An EXPECT rather than an ASSERT, so the reader is still stopped and joined when the icon is
  // never found.
  EXPECT_TRUE(pump_until([&] { return found.load(); })) << "never found from the other thread";
  // Must come before the join, since the reader loops until it sees this.
  stop = true;
  reader.join();
  EXPECT_FALSE(wrong);
}

}  // namespace
}  // namespace skydrift::testing
