/*
 * Checks the tray's menu rows, the action behind each menu id, and which clicks open the panel.
 * The handlers act only through the hooks or callback passed to them, so the tests hand in
 * recorders and compare what was called, and in which order. No tray or desktop is needed.
 */
#include "tray/tray_menu.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skydrift {
namespace {

using ::testing::ElementsAre;

// Each row is written as id=text, so a separator, with both empty, shows up as a bare "=". The
// separator counts as enabled too.
TEST(TrayMenu, StartUpMenuIsPlayNowSeparatorQuit) {
  std::vector<std::string> rows;
  for (const auto& item : tray_menu()) {
    EXPECT_TRUE(item.enabled);
    rows.push_back(item.id + "=" + item.text);
  }
#if defined(SKYDRIFT_DIAGNOSTICS_MENU) && SKYDRIFT_DIAGNOSTICS_MENU
  EXPECT_THAT(rows, ElementsAre("play=Play now", "=", "quit=Quit", "=", "selftest=Self-test",
                                "modecheck=Mode check"));
#else
  EXPECT_THAT(rows, ElementsAre("play=Play now", "=", "quit=Quit"));
#endif
}

// Every hook writes what it was asked into one journal.
struct Journal {
  std::vector<std::string> calls;
  bool self_test_running = false;
  bool mode_check_running = false;
  IconItems items;
  std::vector<std::string> checked;

  // The hooks keep pointers to this journal, so it must outlive them and stay where it is. The
  // running flags are read when a hook is called, but icon_items is decided here: fill items
  // first, or the handler gets null.
  TrayMenuHooks hooks() {
    TrayMenuHooks h;
    h.hide_panel = [this] { calls.push_back("hide_panel"); };
    h.play_now = [this](std::string_view source) {
      calls.push_back("play_now(" + std::string(source) + ")");
    };
    h.exit = [this](int code) { calls.push_back("exit(" + std::to_string(code) + ")"); };
    h.self_test_running = [this] { return self_test_running; };
    h.start_self_test = [this] { calls.push_back("self_test"); };
    h.mode_check_running = [this] { return mode_check_running; };
    h.start_mode_check = [this] { calls.push_back("mode_check"); };
    h.save_tray_icon = [this](std::string style) { calls.push_back("save(" + style + ")"); };
    h.refresh_icon = [this] { calls.push_back("refresh"); };
    h.icon_items = items.items.empty() ? nullptr : &items;
    return h;
  }
};

// Ids must match exactly: a capital letter or a trailing space makes them do nothing. A self-test
// or mode check already running is not started again. An "icon:" entry passes on whatever follows
// the colon, even nothing, and saves before it refreshes.
TEST(HandleTrayMenu, EveryId) {
  struct Case {
    std::string id;
    bool running;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {"play", false, {"hide_panel", "play_now(tray menu)"}},
      {"quit", false, {"exit(0)"}},
      {"selftest", false, {"self_test"}},
      {"selftest", true, {}},
      {"modecheck", false, {"mode_check"}},
      {"modecheck", true, {}},
      {"icon:tall", false, {"save(tall)", "refresh"}},
      {"icon:", false, {"save()", "refresh"}},
      {"Play", false, {}},
      {"", false, {}},
      {"quit ", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // A fresh journal for each case keeps one case's calls out of the next.
    Journal journal;
    journal.self_test_running = c.running;
    journal.mode_check_running = c.running;
    handle_tray_menu(c.id, journal.hooks());
    EXPECT_EQ(journal.calls, c.calls);
  }
}

TEST(HandleTrayMenu, IconEntryChecksExactlyItsItem) {
  Journal journal;
  for (const char* id : {"icon:tight", "icon:tall", "icon:mono"}) {
    // The id is captured by value because the loop variable is gone by the time the handler calls
    // back.
    journal.items.items.push_back({id, [&journal, id](bool checked) {
                                     journal.checked.push_back(std::string(id) +
                                                               (checked ? "+" : "-"));
                                   }});
  }
  handle_tray_menu("icon:tall", journal.hooks());
  // Every item is told its state, not only the chosen one, so the previously checked entry loses
  // its mark.
  EXPECT_THAT(journal.checked, ElementsAre("icon:tight-", "icon:tall+", "icon:mono-"));
  EXPECT_THAT(journal.calls, ElementsAre("save(tall)", "refresh"));
}

TEST(HandleTrayClick, OnlyTheLeftReleaseOpensThePanelWithTheIconsRectangle) {
  const Rect icon{1800, 1044, 24, 24};
  struct Case {
    TrayButton button;
    TrayButtonState state;
    bool opens;
  };
  const std::vector<Case> cases = {
      {TrayButton::left, TrayButtonState::down, false},
      {TrayButton::left, TrayButtonState::up, true},
      {TrayButton::right, TrayButtonState::down, false},
      {TrayButton::right, TrayButtonState::up, false},
      {TrayButton::middle, TrayButtonState::up, false},
  };
  for (const auto& c : cases) {
    std::vector<std::optional<Rect>> opened;
    std::vector<std::uint32_t> times;
    // The click's position differs from the icon's corner, so handing on a rectangle made from the
    // pointer would fail the check below.
    handle_tray_click(TrayClick{c.button, c.state, {1810, 1050}, icon, 777},
                      [&](std::optional<Rect> rect, std::uint32_t time) {
                        opened.push_back(rect);
                        times.push_back(time);
                      });
    // Stops the test before front() could be called on an empty vector.
    ASSERT_EQ(opened.size(), c.opens ? 1u : 0u);
    if (c.opens) {
      EXPECT_EQ(opened.front(), icon);
      EXPECT_EQ(times.front(), 777u) << "the click's own time";
    }
  }
  std::vector<std::optional<Rect>> opened;
  // An unknown icon rectangle does not stop the open; the callback gets nullopt and has to cope
  // with it.
  handle_tray_click(TrayClick{TrayButton::left, TrayButtonState::up, {5, 6}, std::nullopt},
                    [&](std::optional<Rect> rect, std::uint32_t) { opened.push_back(rect); });
  EXPECT_THAT(opened, ElementsAre(std::nullopt));
}

}  // namespace
}  // namespace skydrift
