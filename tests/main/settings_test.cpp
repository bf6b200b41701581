// The settings file: normalizing, the strict reader against file fixtures, the document
// layout, and saves that fail without harming the previous file.
#include "main/settings.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "temp_folder.hpp"

namespace skydrift {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

constexpr std::string_view kDefaultDocument =
    "{\n"
    "  \"Enabled\": true,\n"
    "  \"Mode\": \"pomodoro\",\n"
    "  \"Muted\": false,\n"
    "  \"PomodoroWorkMinutes\": 25,\n"
    "  \"PomodoroBreakMinutes\": 5,\n"
    "  \"RandomFromMinutes\": 30,\n"
    "  \"RandomToMinutes\": 90,\n"
    "  \"OpenAtLogin\": true,\n"
    "  \"LoginItemSetOnFirstLaunch\": false,\n"
    "  \"FirstRunPanelShown\": false,\n"
    "  \"TrayIcon\": \"mono\"\n"
    "}\n";

Settings with(const std::function<void(Settings&)>& change) {
  Settings s;
  change(s);
  return s;
}

TEST(Settings, NormalizeBringsEveryFieldIntoRange) {
  struct Case {
    const char* name;
    std::function<void(Settings&)> in;
    std::function<void(Settings&)> out;
  };
  const Case cases[] = {
      {"defaults stay", [](Settings&) {}, [](Settings&) {}},
      {"zeros become 1",
       [](Settings& s) {
         s.pomodoro_work_minutes = s.pomodoro_break_minutes = 0;
         s.random_from_minutes = s.random_to_minutes = 0;
       },
       [](Settings& s) {
         s.pomodoro_work_minutes = s.pomodoro_break_minutes = 1;
         s.random_from_minutes = s.random_to_minutes = 1;
       }},
      {"tops are cut",
       [](Settings& s) {
         s.pomodoro_work_minutes = 181;
         s.pomodoro_break_minutes = 4294967295u;
         s.random_from_minutes = 601;
         s.random_to_minutes = 700;
       },
       [](Settings& s) {
         s.pomodoro_work_minutes = 180;
         s.pomodoro_break_minutes = 60;
         s.random_from_minutes = s.random_to_minutes = 600;
       }},
      {"to below from rises",
       [](Settings& s) {
         s.random_from_minutes = 200;
         s.random_to_minutes = 100;
       },
       [](Settings& s) { s.random_from_minutes = s.random_to_minutes = 200; }},
      {"unknown or differently cased mode", [](Settings& s) { s.mode = "Hourly"; },
       [](Settings&) {}},
      {"known modes stay", [](Settings& s) { s.mode = "random"; },
       [](Settings& s) { s.mode = "random"; }},
      {"tray icon and flags untouched",
       [](Settings& s) {
         s.tray_icon = "";
         s.enabled = false;
         s.first_run_panel_shown = true;
       },
       [](Settings& s) {
         s.tray_icon = "";
         s.enabled = false;
         s.first_run_panel_shown = true;
       }},
  };
  for (const Case& c : cases) {
    Settings s = with(c.in);
    normalize(s);
    EXPECT_EQ(s, with(c.out)) << c.name;
  }
}

TEST(Settings, LoadsFileFixtures) {
  const Settings defaults;
  const Settings loaded_all = with([](Settings& s) {
    s.enabled = false;
    s.mode = "hourly";
    s.muted = true;
    s.pomodoro_work_minutes = 50;
    s.pomodoro_break_minutes = 10;
    s.random_from_minutes = 5;
    s.random_to_minutes = 7;
    s.open_at_login = false;
    s.login_item_set_on_first_launch = true;
    s.first_run_panel_shown = true;
    s.tray_icon = "colour";
  });
  const std::string full =
      R"({"Enabled": false, "Mode": "hourly", "Muted": true, "PomodoroWorkMinutes": 50,
          "PomodoroBreakMinutes": 10, "RandomFromMinutes": 5, "RandomToMinutes": 7,
          "OpenAtLogin": false, "LoginItemSetOnFirstLaunch": true, "FirstRunPanelShown": true,
          "TrayIcon": "colour"})";
  struct Case {
    const char* name;
    std::string bytes;
    Settings expected;
  };
  const Case cases[] = {
      {"every key", full, loaded_all},
      {"the written layout", std::string(kDefaultDocument), defaults},
      {"white space around the object", " \n\t" + full + "\r\n \n", loaded_all},
      {"empty object", "{}", defaults},
      {"work 0 becomes 1", R"({"PomodoroWorkMinutes": 0})",
       with([](Settings& s) { s.pomodoro_work_minutes = 1; })},
      {"from 200 to 100", R"({"RandomFromMinutes": 200, "RandomToMinutes": 100})",
       with([](Settings& s) { s.random_from_minutes = s.random_to_minutes = 200; })},
      {"Mode Hourly", R"({"Mode": "Hourly", "Muted": true})",
       with([](Settings& s) { s.muted = true; })},
      {"largest integer, normalized", R"({"PomodoroBreakMinutes": 4294967295})",
       with([](Settings& s) { s.pomodoro_break_minutes = 60; })},
      {"other names skipped, whatever they hold",
       R"({"Extra": {"Enabled": "x", "a": [1, {"b": null}]}, "enabled": 7, "Enabled": false,
           "Extra2": [true], "Extra2": -1.5})",
       with([](Settings& s) { s.enabled = false; })},
      {"missing TrayIcon", R"({"Enabled": false})", with([](Settings& s) { s.enabled = false; })},
      {"text as UTF-8 and escapes", R"({"TrayIcon": "f\u00fcr \"ü\"\n"})",
       with([](Settings& s) { s.tray_icon = "f\xC3\xBCr \"\xC3\xBC\"\n"; })},
      {"an escaped key name", R"({"Enabl\u0065d": false})",
       with([](Settings& s) { s.enabled = false; })},
      // Refused whole: every key takes its default, also the valid Enabled false.
      {"integer as a string", R"({"Enabled": false, "PomodoroWorkMinutes": "25"})", defaults},
      {"fraction for an integer", R"({"Enabled": false, "PomodoroWorkMinutes": 25.0})", defaults},
      {"exponent for an integer", R"({"Enabled": false, "PomodoroWorkMinutes": 1e1})", defaults},
      {"null", R"({"Enabled": false, "Mode": null})", defaults},
      {"1 for a boolean", R"({"Muted": 1})", defaults},
      {"boolean for a text", R"({"Enabled": false, "TrayIcon": true})", defaults},
      {"object for a key", R"({"Enabled": false, "Mode": {"x": 1}})", defaults},
      {"array for a key", R"({"Enabled": false, "RandomToMinutes": [5]})", defaults},
      {"negative integer", R"({"Enabled": false, "RandomToMinutes": -1})", defaults},
      {"above 4294967295", R"({"Enabled": false, "RandomToMinutes": 4294967296})", defaults},
      {"above 64 bits", R"({"Enabled": false, "RandomToMinutes": 18446744073709551616})", defaults},
      {"duplicated key", R"({"Enabled": false, "Muted": true, "Muted": true})", defaults},
      {"trailing comma", R"({"Enabled": false, "Muted": true,})", defaults},
      {"byte-order mark", "\xEF\xBB\xBF" + full, defaults},
      {"text after the object", full + " x", defaults},
      {"second object", full + "{}", defaults},
      {"an array of values", R"([false, "hourly"])", defaults},
      {"a number", "42", defaults},
      {"a string", R"("settings")", defaults},
      {"empty file", "", defaults},
      {"cut short", R"({"Enabled": false, "Muted": tr)", defaults},
      {"invalid UTF-8", "{\"Enabled\": false, \"TrayIcon\": \"\xFF\"}", defaults},
      {"comments", "{\"Enabled\": false // off\n}", defaults},
      // The document is the first level: 127 inside it are the deepest a value may go.
      {"a member 127 deep, skipped",
       "{\"Enabled\": false, \"Extra\": " + std::string(127, '[') + std::string(127, ']') + "}",
       with([](Settings& s) { s.enabled = false; })},
      {"a member 128 deep",
       "{\"Enabled\": false, \"Extra\": " + std::string(128, '[') + std::string(128, ']') + "}",
       defaults},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const auto path = folder.path() / "settings.json";
    write_file(path, c.bytes);
    EXPECT_EQ(load_settings(path), c.expected) << c.name;
  }
}

TEST(Settings, ADocumentNestedTooDeeplyIsRefusedWithItsReason) {
  const std::string deep = "{\"Extra\": " + std::string(1'000'000, '[') + "}";
  const auto parsed = parse_settings(deep);
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error(), "nested deeper than 128 levels");
}

TEST(Settings, UnreadableOrMissingFileGivesTheDefaults) {
  TempFolder folder;
  const Settings defaults;
  EXPECT_EQ(load_settings(std::nullopt), defaults);
  EXPECT_EQ(load_settings(folder.path() / "absent" / "settings.json"), defaults);
  std::filesystem::create_directories(folder.path() / "dir" / "settings.json");
  EXPECT_EQ(load_settings(folder.path() / "dir" / "settings.json"), defaults);
}

TEST(Settings, RendersTheExactDocument) {
  EXPECT_EQ(render_settings(Settings{}), kDefaultDocument);
  const Settings odd = with([](Settings& s) {
    s.mode = "random";
    s.pomodoro_work_minutes = 180;
    s.tray_icon = "a\"b\\c\nd\te\x01 \xC3\xBC/\xE2\x82\xAC";
  });
  const std::string document = render_settings(odd);
  EXPECT_NE(document.find("\n  \"Mode\": \"random\",\n"), std::string::npos) << document;
  EXPECT_NE(document.find("\n  \"PomodoroWorkMinutes\": 180,\n"), std::string::npos);
  EXPECT_NE(
      document.find("\n  \"TrayIcon\": \"a\\\"b\\\\c\\nd\\te\\u0001 \xC3\xBC/\xE2\x82\xAC\"\n}\n"),
      std::string::npos)
      << document;
  EXPECT_EQ(parse_settings(document), odd);
}

TEST(Settings, SaveWritesThroughATemporaryFileAndCreatesTheFolder) {
  TempFolder folder;
  const auto path = settings_path_in(folder.path() / "config");
  EXPECT_EQ(path, folder.path() / "config" / "com.brightmoor.skydrift" / "settings.json");
  EXPECT_EQ(temporary_settings_path(path).filename(), "settings.json.tmp");
  const Settings changed = with([](Settings& s) { s.muted = true; });
  ASSERT_TRUE(save_settings(changed, path));
  EXPECT_EQ(read_file(path), render_settings(changed));
  EXPECT_FALSE(std::filesystem::exists(temporary_settings_path(path)));
  EXPECT_EQ(load_settings(path), changed);
  // A later save replaces the file whole.
  ASSERT_TRUE(save_settings(Settings{}, path));
  EXPECT_EQ(read_file(path), kDefaultDocument);
  EXPECT_FALSE(save_settings(Settings{}, std::nullopt));
}

TEST(Settings, FailedSavesLeaveThePreviousFileIntact) {
  struct Case {
    const char* name;
    // Breaks the folder that holds settings.json; returns the settings path to save to.
    std::function<std::filesystem::path(const std::filesystem::path& root)> arrange;
  };
  const Case cases[] = {
      {"folder cannot be created (a file is in the way)",
       [](const std::filesystem::path& root) {
         write_file(root / "blocked", "a file, not a folder");
         return root / "blocked" / "com.brightmoor.skydrift" / "settings.json";
       }},
      {"temporary file cannot be opened (a folder is in the way)",
       [](const std::filesystem::path& root) {
         std::filesystem::create_directories(root / "settings.json.tmp");
         return root / "settings.json";
       }},
#ifndef _WIN32  // Linux's full device; Windows has no such file
      {"temporary file cannot be written (disk full)",
       [](const std::filesystem::path& root) {
         std::filesystem::create_symlink("/dev/full", root / "settings.json.tmp");
         return root / "settings.json";
       }},
#endif
  };
  const std::string previous(kDefaultDocument);
  for (const Case& c : cases) {
    TempFolder folder;
    write_file(folder.path() / "settings.json", previous);
    const auto path = c.arrange(folder.path());
    const auto saved = save_settings(with([](Settings& s) { s.enabled = false; }), path);
    EXPECT_FALSE(saved) << c.name;
    EXPECT_EQ(read_file(folder.path() / "settings.json"), previous) << c.name;
    EXPECT_EQ(load_settings(path), Settings{}) << c.name;
  }
}

}  // namespace
}  // namespace skydrift
