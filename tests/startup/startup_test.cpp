// Start-up pieces: set-once values, the managed state, the main-thread guard, and the setup
// steps against recording ports (real settings files in a temporary folder).
#include "main/startup.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <list>
#include <memory>
#include <skydrift/build_identity.hpp>
#include <thread>

#include "../main/temp_folder.hpp"
#include "../support/fake_shell.hpp"
#include "main/settings.hpp"
#include "main/settings_store.hpp"
#include "main/standins.hpp"
#include "main/wiring.hpp"
#include "modes/app_log.hpp"
#include "panel/panel.hpp"

namespace skydrift {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// The log line of a start-up whose event sources are all watched, word for word.
const std::string kEventsLine =
    "events: sleep, the screens, the lock, the session, the screensaver, the clock: watched";

// The first part runs on one thread: get() gives null until a set succeeds, set() answers whether
// this call stored the value, and a refused set leaves the 7 in place.
TEST(SetOnce, TheFirstValueStaysAndOnlyOneWriterWins) {
  SetOnce<int> value;
  EXPECT_EQ(value.get(), nullptr);
  EXPECT_TRUE(value.set(7));
  EXPECT_FALSE(value.set(8));
  ASSERT_NE(value.get(), nullptr);
  EXPECT_EQ(*value.get(), 7);

  // Writers race on one value after another; each round has one winner, and every writer
  // reads back nothing (the winner is still writing) or the winner's value.
  constexpr int kWriters = 8;
  // One race on one value may never overlap in time, so the writers meet on 2000 separate values
  // in a row.
  constexpr std::size_t kRounds = 2000;
  const auto raced = std::make_unique<std::array<SetOnce<int>, kRounds>>();
  // The count and the index are kept apart because a second successful set would overwrite the
  // index and leave no trace there, while the count would show 2.
  std::vector<std::atomic<int>> winners(kRounds);
  std::vector<std::atomic<int>> winner(kRounds);
  for (auto& w : winner) w = -1;
  // seen[writer][round], each row written by its own writer only; -1 for nothing.
  std::vector<std::vector<int>> seen(kWriters, std::vector<int>(kRounds, -1));
  std::atomic<bool> go{false};
  std::vector<std::thread> writers;
  for (int i = 0; i < kWriters; ++i) {
    writers.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();  // all at once
      // Every writer walks the rounds in the same order, so they keep meeting on the same value.
      for (std::size_t r = 0; r < kRounds; ++r) {
        if ((*raced)[r].set(i)) {
          ++winners[r];
          winner[r] = i;
        }
        // Each writer reads straight after its own attempt, won or lost. Null leaves the -1 in
        // place, which cannot be mistaken for a value because writers are numbered from 0.
        if (const int* read = (*raced)[r].get()) seen[static_cast<std::size_t>(i)][r] = *read;
      }
    });
  }
  go = true;
  // The rows of `seen` are plain ints. Joining the writers is what makes them readable here
  // without a lock.
  for (auto& w : writers) w.join();
  for (std::size_t r = 0; r < kRounds; ++r) {
    // This must be an ASSERT and come first: with no winner `won` would be -1, and the cast below
    // would turn it into a huge index.
    ASSERT_EQ(winners[r].load(), 1) << "round " << r;
    const int won = winner[r].load();
    ASSERT_TRUE((*raced)[r].is_set()) << "round " << r;
    ASSERT_EQ(*(*raced)[r].get(), won) << "round " << r << ": the value kept is not the winner's";
    // The winner's set() had returned before its get(), so it may not see null, unlike the others.
    // If writer 3 wins round 10, seen[3][10] must be 3, while the other rows may hold -1 or 3
    // there.
    ASSERT_EQ(seen[static_cast<std::size_t>(won)][r], won)
        << "round " << r << ": the winner did not read its own value";
    for (int i = 0; i < kWriters; ++i) {
      const int read = seen[static_cast<std::size_t>(i)][r];
      ASSERT_TRUE(read == -1 || read == won)
          << "round " << r << ": writer " << i << " read " << read << ", the winner wrote " << won;
    }
  }
}

struct Thing {
  int n = 0;
};

// The type is the key: a second Thing is refused and the first stays, while an int still finds
// room. The expected message spells out the full type name, so moving or renaming Thing changes
// it.
TEST(ManagedState, OneObjectPerType) {
  ManagedState state;
  EXPECT_EQ(state.try_get<Thing>(), nullptr);
  auto first = state.manage(std::make_shared<Thing>(Thing{1}));
  ASSERT_TRUE(first);
  auto second = state.manage(std::make_shared<Thing>(Thing{2}));
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(),
            "state for type 'skydrift::(anonymous namespace)::Thing' is already being managed");
  EXPECT_EQ(state.try_get<Thing>()->n, 1);
  EXPECT_TRUE(state.manage(std::make_shared<int>(3)));
}

class RecordingLoginItem final : public LoginItem {
 public:
  std::expected<bool, std::string> answer = false;
  int enables = 0, disables = 0, questions = 0;
  // Every enable fails, yet the setup tests expect success. That is how they show that a refused
  // login item does not stop the start.
  std::expected<void, std::string> enable() override {
    ++enables;
    return std::unexpected(std::string("refused"));  // dropped by start-up
  }
  std::expected<void, std::string> disable() override {
    ++disables;
    return {};
  }
  std::expected<bool, std::string> is_enabled() override {
    ++questions;
    return answer;
  }
};

class RecordingTray final : public Tray {
 public:
  std::expected<void, std::string> result;
  std::optional<TraySpec> built;
  std::function<void()> on_build;  // sees the state of the world when the tray is built
  // The spec is stored before the hook runs and before the result is given, so `built` is filled
  // even when the build is scripted to fail.
  std::expected<void, std::string> build(TraySpec spec) override {
    built = std::move(spec);
    if (on_build) on_build();
    return result;
  }
  void set_image(const TrayImage&) override {}
  std::optional<Rect> rect() const override { return std::nullopt; }
  double scale_factor() const override { return 1.0; }
};

class ScriptedEvents final : public EventSource {
 public:
  // A default std::expected<void, ...> is a success; a test assigns an unexpected value to script
  // a failure. The handler given to start() is dropped, so no system event reaches the app from
  // here.
  std::expected<void, std::string> result;
  std::expected<void, std::string> start(SystemEventHandler) override { return result; }
};

// One app per case, kept for the whole run: the process's one driver holds the first.
struct Rig {
  StandinSingleInstance single_instance;
  RecordingLoginItem login_item;
  testing::FakeShell shell;
  RecordingTray tray;
  testing::FakeFacts facts;
  ScriptedEvents events;
  std::vector<std::string> panel_opens;
  std::function<void()> on_panel_open;
  int refreshes = 0;
  std::unique_ptr<App> app;

  Rig() {
    AppParts parts;
    // The rectangle leaves a mark in the recorded text, so a test that expects exactly "first run"
    // also checks that no rectangle was passed.
    parts.open_panel = [this](App&, std::string reason, std::optional<Rect> rect, std::uint32_t) {
      panel_opens.push_back(reason + (rect ? " with a rectangle" : ""));
      if (on_panel_open) on_panel_open();
    };
    parts.refresh_tray_icon = [this](App&) {
      ++refreshes;
      return true;
    };
    app = std::make_unique<App>(Ports{single_instance, login_item, shell, tray, facts, events},
                                std::move(parts));
  }
};

Rig& new_rig() {
  // Never destroyed: the driver thread of the first setup keeps its app until the process ends.
  static auto* rigs = new std::list<Rig>;
  // A list never moves its elements when it grows. The callbacks in each Rig capture `this` and
  // its App is given the rig's own ports, so a container that relocates them would leave both
  // dangling.
  return rigs->emplace_back();
}

// Compares whole lines after cutting the 13 characters in front of the message; substr throws on a
// line shorter than that. The search covers the log of the whole process, including lines written
// by earlier tests.
bool log_has(const std::string& line) {
  const auto lines = app_log().all_lines();
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.substr(13) == line; });
}

TEST(Setup, FirstLaunchWritesTheFileEnablesTheLoginItemAndOpensThePanel) {
  TempFolder folder;
  Rig& rig = new_rig();
  ASSERT_TRUE(setup_app(*rig.app, folder.path()));

  // The folder starts empty, so the expected file is the defaults plus the two flags that a first
  // launch sets.
  Settings expected;
  expected.login_item_set_on_first_launch = true;
  expected.first_run_panel_shown = true;
  const auto path = folder.path() / "com.brightmoor.skydrift" / "settings.json";
  EXPECT_EQ(read_file(path), render_settings(expected));
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
  // The one enable was refused, and the file above still has the login flag: it records that the
  // attempt was made, not that it worked.
  EXPECT_EQ(rig.login_item.enables, 1);
  EXPECT_EQ(rig.panel_opens, std::vector<std::string>{"first run"});
  EXPECT_EQ(rig.refreshes, 1);

  ASSERT_TRUE(rig.tray.built);
  EXPECT_EQ(rig.tray.built->id, "skydrift");
  EXPECT_EQ(rig.tray.built->tooltip, "Skydrift");
  ASSERT_EQ(rig.tray.built->menu.size(), 3u);
  EXPECT_EQ(rig.tray.built->menu[0].id, "play");
  EXPECT_EQ(rig.tray.built->menu[0].text, "Play now");
  EXPECT_EQ(rig.tray.built->menu[1].id, "");
  EXPECT_EQ(rig.tray.built->menu[2].id, "quit");
  EXPECT_EQ(rig.tray.built->menu[2].text, "Quit");

  EXPECT_TRUE(log_has(std::string("Skydrift ") + kBuildIdentity));
  EXPECT_TRUE(log_has(kEventsLine));
  ASSERT_NE(rig.app->state().try_get<Panel>(), nullptr);
  EXPECT_EQ(settings_snapshot(*rig.app->state().try_get<Panel>()), expected);
  const std::thread::id* main = main_thread().get();
  EXPECT_TRUE(main != nullptr && *main == std::this_thread::get_id());
  EXPECT_TRUE(driver().is_set());
  EXPECT_TRUE(launched_at().is_set());
  // The two handles are compared with each other and not with rig.app, since an earlier test in
  // this process may have set them already.
  App* const* panel_handle = panel_app_handle().get();
  App* const* show_handle = show_app_handle().get();
  EXPECT_TRUE(panel_handle && show_handle && *panel_handle == *show_handle);
}

// Steps 13, 15 and 17 in their order: the file is written with the login flag before the tray
// is built, and rewritten with the first-run flag before the panel opens. The log has the
// version line first, then the schedule's announcement, then the events line.
TEST(Setup, FirstLaunchSavesBeforeTheTrayAndAgainBeforeThePanel) {
  TempFolder folder;
  const auto path = folder.path() / "com.brightmoor.skydrift" / "settings.json";
  Rig& rig = new_rig();
  std::string at_tray, at_panel;
  // The hooks read the file in the middle of setup_app. Reading it afterwards would show only the
  // last save and nothing about the order.
  rig.tray.on_build = [&] { at_tray = read_file(path); };
  rig.on_panel_open = [&] { at_panel = read_file(path); };
  const std::size_t lines_before = app_log().all_lines().size();
  ASSERT_TRUE(setup_app(*rig.app, folder.path()));

  Settings login_set;
  login_set.login_item_set_on_first_launch = true;
  EXPECT_EQ(at_tray, render_settings(login_set));
  Settings shown = login_set;
  shown.first_run_panel_shown = true;
  EXPECT_EQ(at_panel, render_settings(shown));

  std::vector<std::string> mine;
  for (const auto& line : app_log().all_lines()) mine.push_back(line.substr(13));
  ASSERT_LT(lines_before, mine.size());
  // Drops what earlier tests logged, so the positions below belong to this setup alone.
  mine.erase(mine.begin(), mine.begin() + static_cast<std::ptrdiff_t>(lines_before));
  // Gives the position of a line, or mine.size() when it is missing. Checking that the events line
  // is present is therefore enough: a missing version or schedule line would get the largest
  // position and fail its "less than" below.
  const auto at = [&](const std::string& line) {
    return std::find(mine.begin(), mine.end(), line) - mine.begin();
  };
  const auto version = at(std::string("Skydrift ") + kBuildIdentity);
  const auto schedule = at("schedule: mode pomodoro, switch on");
  const auto events = at(kEventsLine);
  ASSERT_LT(events, static_cast<std::ptrdiff_t>(mine.size()));
  EXPECT_LT(version, schedule);
  EXPECT_LT(schedule, events);
}

// The schedule's switch-on hook saves `Enabled` true through the settings store.
TEST(Wiring, SwitchedOnSavesEnabled) {
  TempFolder folder;
  const auto path = settings_path_in(folder.path());
  Rig& rig = new_rig();
  Settings off;
  off.enabled = false;
  // No setup_app here: the panel is registered by hand with the path, which is all the hook needs
  // to change the setting and save it.
  ASSERT_TRUE(rig.app->state().manage(std::make_shared<Panel>(off, path)));
  const schedule::ScheduleHooks hooks = schedule_hooks(*rig.app);
  ASSERT_TRUE(hooks.switched_on);
  hooks.switched_on();
  Settings on;
  EXPECT_EQ(read_file(path), render_settings(on));
  EXPECT_TRUE(settings_snapshot(*rig.app->state().try_get<Panel>()).enabled);
  // No show state registered: nothing is on, and play has nowhere to go.
  EXPECT_FALSE(hooks.is_busy());
  EXPECT_FALSE(hooks.quiet());
}

TEST(Setup, LaterLaunchRewritesTheFileAndOpensNothing) {
  TempFolder folder;
  const auto path = folder.path() / "com.brightmoor.skydrift" / "settings.json";
  // A hand-edited file: a value out of range and a member of its own.
  write_file(path,
             R"({"Muted": true, "PomodoroWorkMinutes": 0, "Mine": 1, "OpenAtLogin": false,
                 "LoginItemSetOnFirstLaunch": true, "FirstRunPanelShown": true})");
  Rig& rig = new_rig();
  rig.events.result = std::unexpected(std::string("the events thread did not answer"));
  ASSERT_TRUE(setup_app(*rig.app, folder.path()));

  Settings expected;
  expected.muted = true;
  // The file's 0 is raised to 1, the lowest value allowed. The unknown member "Mine" is not
  // carried over, as the exact comparison below shows.
  expected.pomodoro_work_minutes = 1;
  expected.open_at_login = false;
  expected.login_item_set_on_first_launch = true;
  expected.first_run_panel_shown = true;
  EXPECT_EQ(read_file(path), render_settings(expected));
  EXPECT_TRUE(rig.panel_opens.empty());
  // With the flag already set and OpenAtLogin false, start-up leaves the login item alone: it
  // neither enables nor disables it.
  EXPECT_EQ(rig.login_item.enables, 0);
  EXPECT_EQ(rig.login_item.disables, 0);
  EXPECT_TRUE(log_has("events: the events thread did not answer"));
}

TEST(Setup, LoginItemFirstLaunchRule) {
  struct Case {
    bool set_on_first_launch;
    bool open_at_login;
    std::expected<bool, std::string> enabled;
    int enables;
  };
  // Enabling happens when the first-launch flag is unset, whatever OpenAtLogin says, or when
  // OpenAtLogin is true and the system does not confirm the item. So {true, true, no answer} gives
  // 1, because an error counts as not enabled, and {true, false, false} gives 0.
  const Case cases[] = {
      {false, false, true, 1},
      {false, true, true, 1},
      {true, true, true, 0},
      {true, true, false, 1},
      {true, true, std::unexpected(std::string("no answer")), 1},
      {true, false, false, 0},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    Settings start;
    start.login_item_set_on_first_launch = c.set_on_first_launch;
    start.open_at_login = c.open_at_login;
    start.first_run_panel_shown = true;
    ASSERT_TRUE(save_settings(start, settings_path_in(folder.path())));
    Rig& rig = new_rig();
    rig.login_item.answer = c.enabled;
    ASSERT_TRUE(setup_app(*rig.app, folder.path()));
    EXPECT_EQ(rig.login_item.enables, c.enables) << c.set_on_first_launch << " " << c.open_at_login;
    EXPECT_EQ(rig.login_item.disables, 0);
    EXPECT_TRUE(
        settings_snapshot(*rig.app->state().try_get<Panel>()).login_item_set_on_first_launch);
  }
}

TEST(Setup, WithoutASettingsFolderEveryLaunchIsTheFirst) {
  for (int launch = 0; launch < 2; ++launch) {
    Rig& rig = new_rig();
    // Without a folder the flags cannot be kept, so the second round starts from the defaults
    // again. A new rig stands for each new launch.
    ASSERT_TRUE(setup_app(*rig.app, std::nullopt));
    EXPECT_EQ(rig.login_item.enables, 1);
    EXPECT_EQ(rig.panel_opens, std::vector<std::string>{"first run"});
  }
}

TEST(Setup, ATrayThatCannotBeBuiltFailsSetup) {
  TempFolder folder;
  Rig& rig = new_rig();
  rig.tray.result = std::unexpected(std::string("no notification area"));
  // The tray's error comes out of setup_app unchanged, and since the tray is built before the
  // panel opens, no panel is recorded.
  const auto done = setup_app(*rig.app, folder.path());
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "no notification area");
  EXPECT_TRUE(rig.panel_opens.empty());
}

TEST(Setup, ASecondPanelIsRefused) {
  TempFolder folder;
  Rig& rig = new_rig();
  // Takes the place of the panel that setup registers itself, so the refusal of the managed state
  // becomes the error of setup.
  ASSERT_TRUE(rig.app->state().manage(std::make_shared<Panel>(Settings{}, std::nullopt)));
  const auto done = setup_app(*rig.app, folder.path());
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "state for type 'skydrift::Panel' is already being managed");
}

TEST(Setup, RefusesWindowWorkOnTheMainThreadOnly) {
  // The result is ignored on purpose: run alone, this test sets the value; after others it is
  // already set, and the ASSERT checks that it names this thread.
  main_thread().set(std::this_thread::get_id());
  const std::thread::id* main = main_thread().get();
  ASSERT_TRUE(main != nullptr && *main == std::this_thread::get_id());
  const auto refused = refuse_on_main_thread("a show's window");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "a show's window: refused on the main thread (it would freeze the app)");
  EXPECT_TRUE(log_has(refused.error()));
  std::expected<void, std::string> elsewhere;
  // The join ends before `elsewhere` is read, so the plain variable needs no lock.
  std::thread([&] { elsewhere = refuse_on_main_thread("the panel's window"); }).join();
  EXPECT_TRUE(elsewhere);
}

}  // namespace
}  // namespace skydrift
