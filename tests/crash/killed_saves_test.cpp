// Saves killed with SIGKILL at random moments: after every kill the settings file and the
// autostart entry are each a whole document the program wrote (or, for the entry, absent),
// never a torn or empty one. A plain in-place rewriter under the same kills shows the check
// can see a torn file.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "../main/temp_folder.hpp"
#include "crash_documents.hpp"
#include "main/autostart_entry.hpp"
#include "main/settings.hpp"

extern char** environ;

namespace skydrift {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

constexpr int kKills = 1000;

std::optional<std::string> contents(const fs::path& file) {
  std::error_code error;
  if (!fs::exists(file, error)) return std::nullopt;
  return testing::read_file(file);
}

struct Tally {
  int kills = 0;
  int torn = 0;
  int changed = 0;      // kills after which the file differed from the one before
  int most_left = 0;    // the most files beside the document after a kill
  int left_at_end = 0;  // files beside it after the last kill
};

// What the killed writers left in the document's folder beside the document.
int left_beside(const fs::path& file) {
  int count = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(file.parent_path(), error)) {
    if (entry.path().filename() != file.filename()) ++count;
  }
  return count;
}

// Starts `save_loop MODE PATH` `kills` times, kills it after a random wait of up to 40 ms
// (from before its first save to deep in its loop), and judges the file after each kill.
Tally kill_repeatedly(const char* mode, const fs::path& path, const fs::path& file, int kills,
                      const std::function<bool(const std::optional<std::string>&)>& whole) {
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> wait_us(0, 40'000);
  Tally tally;
  std::optional<std::string> before = contents(file);
  const std::string program = SKYDRIFT_SAVE_LOOP;
  const std::string path_text = path.string();
  for (int i = 0; i < kills; ++i) {
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(mode),
                    const_cast<char*>(path_text.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
      ADD_FAILURE() << "cannot start " << program;
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(wait_us(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the save loop ended by itself: " << status;
    ++tally.kills;
    const auto after = contents(file);
    if (!whole(after)) ++tally.torn;
    if (after != before) ++tally.changed;
    before = after;
    tally.left_at_end = left_beside(file);
    tally.most_left = std::max(tally.most_left, tally.left_at_end);
  }
  std::printf(
      "%s: %d kills, %d torn, %d changed the file, at most %d and at the end %d files left beside "
      "it\n",
      mode, tally.kills, tally.torn, tally.changed, tally.most_left, tally.left_at_end);
  return tally;
}

bool whole_settings(const std::optional<std::string>& text) {
  if (!text) return false;
  auto parsed = parse_settings(*text);
  return parsed && render_settings(*parsed) == *text && parsed->tray_icon == crash::kLongIcon;
}

Settings seeded() {
  Settings settings;
  settings.tray_icon = crash::kLongIcon;
  return settings;
}

TEST(KilledSaves, SettingsFileIsAlwaysWhole) {
  TempFolder root;
  const fs::path file = settings_path_in(root.path());
  testing::write_file(file, render_settings(seeded()));
  const Tally tally = kill_repeatedly("settings", file, file, kKills, whole_settings);
  EXPECT_EQ(tally.kills, kKills);
  EXPECT_EQ(tally.torn, 0);
  EXPECT_GT(tally.changed, 0) << "no kill came after a save";
  // A killed save may leave its temporary file, but the next save takes it over: no pile-up.
  EXPECT_LE(tally.most_left, 1);
}

TEST(KilledSaves, AutostartEntryIsAlwaysWholeOrAbsent) {
  TempFolder root;
  const fs::path folder = root.path() / "autostart";
  const fs::path file = folder / kAutostartFileName;
  const std::string short_entry = render_autostart_entry(crash::kShortProgram, crash::kArgs);
  const std::string long_entry = render_autostart_entry(crash::kLongProgram, crash::kArgs);
  testing::write_file(file, short_entry);
  const Tally tally = kill_repeatedly("autostart", folder, file, kKills,
                                      [&](const std::optional<std::string>& text) {
                                        return !text || *text == short_entry || *text == long_entry;
                                      });
  EXPECT_EQ(tally.kills, kKills);
  EXPECT_EQ(tally.torn, 0);
  EXPECT_GT(tally.changed, 0) << "no kill came after a save";
  // Each writer names its temporary entry by its process; a killed one's stays until the next
  // writer clears it, so at most the last kill's is there.
  EXPECT_LE(tally.most_left, 1);
}

TEST(KilledSaves, TheCheckSeesATornRewriteInPlace) {
  TempFolder root;
  const fs::path file = root.path() / "settings.json";
  testing::write_file(file, render_settings(seeded()));
  const Tally tally = kill_repeatedly("in-place", file, file, 300, whole_settings);
  EXPECT_GT(tally.torn, 0);
}

}  // namespace
}  // namespace skydrift
