// Settings inside `Panel`: snapshots, normalized saves under the lock, and `panel_set`.
#include "main/settings_store.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>
#include <vector>

#include "temp_folder.hpp"

namespace skydrift {
namespace {

using nlohmann::json;
using testing::read_file;
using testing::TempFolder;

TEST(SettingsStore, UpdateNormalizesAndSaves) {
  TempFolder folder;
  const auto path = settings_path_in(folder.path());
  Panel panel(Settings{}, path);
  update_settings(panel, [](Settings& s) { s.pomodoro_work_minutes = 0; });
  const Settings now = settings_snapshot(panel);
  EXPECT_EQ(now.pomodoro_work_minutes, 1u);
  EXPECT_EQ(read_file(path), render_settings(now));
}

TEST(SettingsStore, UpdateWithoutAPathOrWithAFailingSaveKeepsTheValues) {
  Panel unsaved(Settings{}, std::nullopt);
  update_settings(unsaved, [](Settings& s) { s.muted = true; });
  EXPECT_TRUE(settings_snapshot(unsaved).muted);

  TempFolder folder;
  testing::write_file(folder.path() / "blocked", "x");
  Panel blocked(Settings{}, folder.path() / "blocked" / "settings.json");
  update_settings(blocked, [](Settings& s) { s.enabled = false; });
  EXPECT_FALSE(settings_snapshot(blocked).enabled);
}

TEST(SettingsStore, ConcurrentUpdatesLeaveTheLatestRecordOnDisk) {
  TempFolder folder;
  const auto path = settings_path_in(folder.path());
  Panel panel(Settings{}, path);
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&panel, t] {
      for (std::uint32_t i = 1; i <= 20; ++i) {
        update_settings(panel, [&](Settings& s) {
          s.pomodoro_work_minutes = i;
          s.pomodoro_break_minutes = static_cast<std::uint32_t>(t + 1);
        });
      }
    });
  }
  for (auto& w : writers) w.join();
  EXPECT_EQ(read_file(path), render_settings(settings_snapshot(panel)));
  EXPECT_EQ(settings_snapshot(panel).pomodoro_work_minutes, 20u);
}

TEST(SettingsStore, PageValuesAsNumbersAndSwitches) {
  struct Case {
    json value;
    std::uint32_t number;
    bool flag;
  };
  const Case cases[] = {
      {json(25), 25, false},
      {json::parse("4294967297"), 1, false},
      {json::parse("18446744073709551615"), 0xFFFFFFFFu, false},
      {json(-5), 0, false},
      {json(12.5), 0, false},
      {json(25.0), 0, false},
      {json("25"), 0, false},
      {json(true), 0, true},
      {json(false), 0, false},
      {json(1), 1, false},
      {json(nullptr), 0, false},
      {json::array({1}), 0, false},
      {json::object({{"a", true}}), 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(panel_number(c.value), c.number) << c.value.dump();
    EXPECT_EQ(panel_flag(c.value), c.flag) << c.value.dump();
  }
}

TEST(SettingsStore, PanelSetChangesSavesAndTells) {
  struct Case {
    const char* key;
    json value;
    std::function<void(Settings&)> expect;  // applied to the defaults
    bool saved;
    bool told;
    std::optional<bool> muted_hook;
    std::optional<bool> login_hook;
  };
  auto same = [](Settings&) {};
  const Case cases[] = {
      {"enabled", false, [](Settings& s) { s.enabled = false; }, true, true, {}, {}},
      {"enabled", 1, [](Settings& s) { s.enabled = false; }, true, true, {}, {}},
      {"enabled", true, same, true, true, {}, {}},
      {"muted", true, [](Settings& s) { s.muted = true; }, true, false, true, {}},
      {"muted", "true", same, true, false, false, {}},
      {"login", false, [](Settings& s) { s.open_at_login = false; }, true, false, {}, false},
      {"login", true, same, true, false, {}, true},
      {"work", 250, [](Settings& s) { s.pomodoro_work_minutes = 180; }, true, true, {}, {}},
      {"work", -5, [](Settings& s) { s.pomodoro_work_minutes = 1; }, true, true, {}, {}},
      {"work", 12.5, [](Settings& s) { s.pomodoro_work_minutes = 1; }, true, true, {}, {}},
      {"work",
       json::parse("4294967297"),
       [](Settings& s) { s.pomodoro_work_minutes = 1; },
       true,
       true,
       {},
       {}},
      {"work", nullptr, [](Settings& s) { s.pomodoro_work_minutes = 1; }, true, true, {}, {}},
      {"break", 61, [](Settings& s) { s.pomodoro_break_minutes = 60; }, true, true, {}, {}},
      {"from",
       100,
       [](Settings& s) { s.random_from_minutes = s.random_to_minutes = 100; },
       true,
       true,
       {},
       {}},
      {"from",
       700,
       [](Settings& s) { s.random_from_minutes = s.random_to_minutes = 600; },
       true,
       true,
       {},
       {}},
      {"from", 40, [](Settings& s) { s.random_from_minutes = 40; }, true, true, {}, {}},
      {"to",
       10,
       [](Settings& s) { s.random_from_minutes = s.random_to_minutes = 10; },
       true,
       true,
       {},
       {}},
      {"to",
       0,
       [](Settings& s) { s.random_from_minutes = s.random_to_minutes = 1; },
       true,
       true,
       {},
       {}},
      {"to", 120, [](Settings& s) { s.random_to_minutes = 120; }, true, true, {}, {}},
      {"mode", "hourly", [](Settings& s) { s.mode = "hourly"; }, true, true, {}, {}},
      {"mode", "random", [](Settings& s) { s.mode = "random"; }, true, true, {}, {}},
      {"mode", "weekly", same, false, true, {}, {}},
      {"mode", "Hourly", same, false, true, {}, {}},
      {"mode", 1, same, false, true, {}, {}},
      {"Mode", "hourly", same, false, false, {}, {}},
      {"volume", 3, same, false, false, {}, {}},
      {"", true, same, false, false, {}, {}},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.key) + " = " + c.value.dump();
    TempFolder folder;
    const auto path = settings_path_in(folder.path());
    Panel panel(Settings{}, path);
    Settings expected;
    c.expect(expected);
    // Every hook comes after the save: the file already holds the new record.
    int hooks_before_save = 0;
    const auto after_save = [&] {
      if (read_file(path) != render_settings(expected)) ++hooks_before_save;
    };
    std::vector<Settings> told;
    std::optional<bool> muted_hook, login_hook;
    PanelSetHooks hooks{
        [&](const Settings& s) { told.push_back(s), after_save(); },
        [&](bool muted) { muted_hook = muted, after_save(); },
        [&](bool login) { login_hook = login, after_save(); },
    };
    panel_set_settings(panel, c.key, c.value, hooks);
    if (c.saved) {
      EXPECT_EQ(hooks_before_save, 0) << what;
    }
    EXPECT_EQ(settings_snapshot(panel), expected) << what;
    EXPECT_EQ(std::filesystem::exists(path), c.saved) << what;
    if (c.saved) {
      EXPECT_EQ(read_file(path), render_settings(expected)) << what;
    }
    ASSERT_EQ(told.size(), c.told ? 1u : 0u) << what;
    if (c.told) {
      EXPECT_EQ(told.front(), expected) << what;
    }
    EXPECT_EQ(muted_hook, c.muted_hook) << what;
    EXPECT_EQ(login_hook, c.login_hook) << what;
  }
}

TEST(SettingsStore, PanelSetHooksRunWithThePanelUnlocked) {
  Panel panel(Settings{}, std::nullopt);
  bool could_lock = false;
  PanelSetHooks hooks;
  hooks.tell_schedule = [&](const Settings&) {
    std::unique_lock lock(panel.mutex, std::try_to_lock);
    could_lock = lock.owns_lock();
  };
  panel_set_settings(panel, "enabled", false, hooks);
  EXPECT_TRUE(could_lock);
  // Empty hooks are skipped.
  panel_set_settings(panel, "muted", true, PanelSetHooks{});
  EXPECT_TRUE(settings_snapshot(panel).muted);
}

}  // namespace
}  // namespace skydrift
