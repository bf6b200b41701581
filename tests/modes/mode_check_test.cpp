/*
 * Checks how a report's text is written to a folder and opened, how a mode check runs in the
 * background and publishes its report, and how schedule facts become lines of text. The report
 * tests use real directories made by Folder. The mode check tests replace the outside world with
 * hooks from gated_hooks, and Gate holds a check in its run hook until the test releases it. The
 * order there is start, release, join, then read, because the job's thread writes the Gate fields
 * the test reads.
 */
#include "modes/mode_check.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "modes/report_file.hpp"
#include "modes/schedule_lines.hpp"

namespace skydrift {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the carriage returns that the tests compare. A file that cannot be opened
// yields empty text, so a missing report fails the comparison instead of throwing.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A scratch directory for one test, removed at the end of its scope. The name uses the running
// test's info, which is null outside a test, so a Folder has to be created inside a test body.
struct Folder {
  fs::path path;
  Folder() {
    path = fs::temp_directory_path() /
           ("skydrift-modes-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // create_directories accepts directories that exist already, so without this a report left by
    // an earlier run that was cut short could pass for a new one.
    fs::remove_all(path);
    fs::create_directories(path / "desktop");
    fs::create_directories(path / "temp");
  }
  ~Folder() { fs::remove_all(path); }
};

// The first text takes 21 bytes on disk and the second 11, so a write that did not truncate would
// leave a tail behind. The second text also has a line that already ends in CR LF, which must not
// become CR CR LF.
TEST(ReportFile, LineFeedsBecomeCrLfAndTheContentIsReplaced) {
  Folder folder;
  const auto desktop = (folder.path / "desktop").string();
  const auto temp = (folder.path / "temp").string();
  ASSERT_TRUE(write_report_file(desktop, temp, "r.txt", "a longer first text\n"));
  const auto written = write_report_file(desktop, temp, "r.txt", "a\n\nb\r\nc\n");
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, (folder.path / "desktop" / "r.txt").string());
  EXPECT_EQ(read_all(*written), "a\r\n\r\nb\r\nc\r\n");
}

TEST(ReportFile, NoDesktopOrOneThatCannotBeWrittenFallsBackToTheTemporaryFolder) {
  Folder folder;
  const std::string temp = (folder.path / "temp").string();
  const std::optional<std::string> desktops[] = {std::nullopt,
                                                 (folder.path / "no such folder").string()};
  for (const auto& desktop : desktops) {
    const auto written = write_report_file(desktop, temp, "r.txt", "x\n");
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(*written, (folder.path / "temp" / "r.txt").string());
  }
}

TEST(ReportFile, AFileThatMissesTheDesktopIsLoggedWithWhereAndWhy) {
  Folder folder;
  // The implicit conversion from path to string compiles where paths are narrow strings, as on
  // Linux. The expected message also relies on the POSIX error text and the forward slash.
  const std::string temp = folder.path / "temp";
  const std::string missing = folder.path / "no such folder";
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, "no Desktop folder was found"},
      {missing,
       "the Desktop could not be written (" + missing + "/r.txt: No such file or directory)"}};
  for (const auto& [desktop, why] : cases) {
    std::vector<std::string> log;
    write_and_open(
        desktop, temp, "r.txt", "x\n", [](const std::string&) {},
        [&log](const std::string& line) { log.push_back(line); });
    EXPECT_EQ(log, std::vector<std::string>{"r.txt went to " + temp + "/r.txt: " + why});
  }
  std::vector<std::string> log;
  write_and_open((folder.path / "desktop").string(), temp, "r.txt", "x\n",
                 [](const std::string&) {},
                 [&log](const std::string& line) { log.push_back(line); });
  EXPECT_TRUE(log.empty()) << "on the Desktop: nothing to say";
}

TEST(ReportFile, AFailedWriteOpensNothing) {
  Folder folder;
  int opened = 0;
  // With no Desktop and a temporary folder that does not exist, both places fail, so the open
  // callback must not run. The second call differs in having an existing folder and brings the
  // counter to 1.
  write_and_open(std::nullopt, (folder.path / "missing").string(), "r.txt", "x\n",
                 [&](const std::string&) { ++opened; });
  EXPECT_EQ(opened, 0);
  write_and_open(std::nullopt, (folder.path / "temp").string(), "r.txt", "x\n",
                 [&](const std::string&) { ++opened; });
  EXPECT_EQ(opened, 1);
}

TEST(ModeCheck, TitleFromTheBuildIdentity) {
  EXPECT_EQ(mode_check_title("1.0.0 (git cb429b3, built 2026-11-10 19:57 UTC)"),
            "Skydrift mode check (test build 1.0.0, git cb429b3, built 2026-11-10 19:57 UTC)");
}

// A check that waits until the test lets it end.
struct Gate {
  // The hooks take this lock around the fields below. The test touches them without it only while
  // no job thread is running: before a start or after the join.
  std::mutex m;
  std::condition_variable cv;
  // Nothing sets it back to false, so a second check on the same gate runs straight through.
  bool open = false;
  int runs = 0;
  std::vector<std::string> log;
  std::vector<std::string> opened;
  bool ok = true;
};

// The hooks keep references to all three arguments, so these must outlive the ModeCheck and its
// jobs. The tests declare them before the check, which is therefore destroyed first.
ModeCheckHooks gated_hooks(Gate& gate, const Folder& folder, std::vector<std::thread>& threads) {
  ModeCheckHooks hooks;
  hooks.wall_clock = [] { return 1'700'000'000.25; };  // 22:13:20.250 UTC
  // One hour east: 22:13:20.250 UTC appears in the report as 23:13:20.250.
  hooks.local_offset = [](double) { return 3600.0; };
  hooks.run = [&gate](double) {
    std::unique_lock lock(gate.m);
    ++gate.runs;
    // Waiting gives up the mutex, so the test can lock it to set open. The lock ends with this
    // hook, before the log and open hooks take the same mutex.
    gate.cv.wait(lock, [&] { return gate.open; });
    schedule::CheckResult result;
    result.lines = {"a line of the check", gate.ok ? "ALL: OK" : "SOMETHING IS WRONG: x"};
    result.ok = gate.ok;
    return result;
  };
  hooks.windows_version_text = [] { return std::string("Debian GNU/Linux 12, build 6.1.0"); };
  hooks.log = [&gate](std::string line) {
    std::lock_guard lock(gate.m);
    gate.log.push_back(std::move(line));
    gate.cv.notify_all();
  };
  hooks.desktop_folder = [&folder] { return std::optional((folder.path / "desktop").string()); };
  hooks.temp_folder = [&folder] { return (folder.path / "temp").string(); };
  hooks.open = [&gate](const std::string& path) {
    std::lock_guard lock(gate.m);
    gate.opened.push_back(path);
    gate.cv.notify_all();
  };
  // Real threads, kept so that the test can join them; destroying a std::thread that is still
  // joinable ends the program.
  hooks.spawn = [&threads](std::function<void()> job) { threads.emplace_back(std::move(job)); };
  return hooks;
}

TEST(ModeCheck, OneAtATimeThenTheFileTheLogLineAndANewCheck) {
  Folder folder;
  Gate gate;
  std::vector<std::thread> threads;
  ModeCheck check("1.0.0 (git cb429b3, built 2026-11-10 19:57 UTC)",
                  gated_hooks(gate, folder, threads));
  check.start();
  check.start();  // ignored: the first still runs
  EXPECT_TRUE(check.running());
  EXPECT_EQ(threads.size(), 1u);
  {
    std::unique_lock lock(gate.m);
    gate.open = true;
    gate.cv.notify_all();
    // Opening comes after the file is written, so a recorded path means the report is ready. The
    // limit turns a job that never gets there into a failure instead of a hang.
    ASSERT_TRUE(
        gate.cv.wait_for(lock, std::chrono::seconds(30), [&] { return gate.opened.size() == 1; }));
  }
  // The open hook runs inside the job, so at that point the check may still count as running.
  // Joining first settles running() and lets the test read gate without the lock.
  threads.back().join();
  EXPECT_FALSE(check.running());
  const fs::path file = folder.path / "desktop" / "Skydrift-modes.txt";
  EXPECT_EQ(gate.opened.front(), file.string());
  EXPECT_EQ(read_all(file),
            "Skydrift mode check (test build 1.0.0, git cb429b3, built 2026-11-10 19:57 UTC)\r\n"
            "windows: Debian GNU/Linux 12, build 6.1.0; started 23:13:20.250\r\n"
            "a line of the check\r\nALL: OK\r\n");
  EXPECT_EQ(gate.log, std::vector<std::string>{"mode check: all OK"});

  gate.ok = false;
  check.start();  // the report was written: a new check runs
  ASSERT_EQ(threads.size(), 2u);
  threads.back().join();
  EXPECT_EQ(gate.runs, 2);
  EXPECT_EQ(gate.log.back(), "mode check: SOMETHING IS WRONG");
  for (auto& t : threads)
    if (t.joinable()) t.join();
}

TEST(ModeCheck, OnLinuxWithoutADesktopFolderTheLogSaysWhereTheFileWent) {
  Folder folder;
  Gate gate;
  gate.open = true;
  std::vector<std::thread> threads;
  ModeCheckHooks hooks = gated_hooks(gate, folder, threads);
  hooks.desktop_folder = [] { return std::optional<std::string>(); };
  hooks.words = &linux_report_words();
  ModeCheck check("1.0.0 (git cb429b3, built 2026-11-10 19:57 UTC)", std::move(hooks));
  check.start();
  ASSERT_EQ(threads.size(), 1u);
  threads.back().join();
  const fs::path file = folder.path / "temp" / "Skydrift-modes.txt";
  EXPECT_EQ(gate.opened, std::vector<std::string>{file.string()});
  EXPECT_EQ(gate.log,
            (std::vector<std::string>{"mode check: all OK",
                                      "mode check: Skydrift-modes.txt went to " + file.string() +
                                          ": no Desktop folder was found"}));
  // The leading line break shows that the label starts a line; here it is system, where the
  // default words give windows.
  EXPECT_NE(read_all(file).find("\r\nsystem: Debian GNU/Linux 12, build 6.1.0; started "),
            std::string::npos)
      << read_all(file);
}

TEST(ScheduleLines, BeforeTheDriverExistsOneLine) {
  ScheduleFacts facts;
  // A known notification state alone adds no line: while driver_status is empty, the other facts
  // are left out.
  facts.notification_state = 5;
  EXPECT_EQ(schedule_lines(facts), std::vector<std::string>{"the schedule is not running"});
}

TEST(ScheduleLines, StatusCountersFirstFramesEventsAndNotificationState) {
  ScheduleFacts facts;
  facts.driver_status = std::vector<std::string>{"status 1", "status 2", "status 3", "status 4"};
  facts.played = 3;
  facts.skipped_for_show = 1;
  facts.skipped_for_quiet = 0;
  facts.not_played = 2;
  facts.event_summary = "sleep 1, wake 1";
  facts.notification_state = 5;
  auto lines = schedule_lines(facts);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "status 1");
  EXPECT_EQ(lines[4],
            "shows of the schedule: played 3, skipped (a show on) 1, skipped (Windows quiet) 0, "
            "not played (found late, an unannounced sleep) 2");
  EXPECT_EQ(lines[5], "first frame of a show of the schedule against its moment: none yet");
  EXPECT_EQ(lines[6], "Windows' events: sleep 1, wake 1");
  EXPECT_EQ(lines[7],
            "Windows now: notification state 5 (accepts notifications); skip the schedule's shows "
            "when quiet: no");

  // The mean is (120 - 40) / 2 = 40. The largest value comes first here, so the range has to be
  // computed and not taken from the order of the list.
  facts.first_frames = {120.0, -40.0};
  facts.notification_state = std::unexpected(std::string("no notification service"));
  lines = schedule_lines(facts);
  EXPECT_EQ(lines[5],
            "first frame of a show of the schedule against its moment: 2 times, mean +40.0 ms, "
            "from -40.0 to +120.0 ms");
  EXPECT_EQ(lines[7],
            "Windows now: notification state unknown (no notification service); skip the "
            "schedule's shows when quiet: no");
}

TEST(ScheduleLines, OnLinuxTheyNameDoNotDisturbAndTheSystemsEvents) {
  ScheduleFacts facts;
  // The words change labels and explanations, while the number and order of the lines stay the
  // same.
  facts.words = &linux_report_words();
  facts.driver_status = std::vector<std::string>{"status 1", "status 2", "status 3", "status 4"};
  facts.event_summary = "sleep 1, wake 1";
  facts.notification_state = 2;
  auto lines = schedule_lines(facts);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[4],
            "shows of the schedule: played 0, skipped (a show on) 0, skipped (do not disturb) 0, "
            "not played (found late, an unannounced sleep) 0");
  EXPECT_EQ(lines[6],
            "the system's events (logind, the screensaver service, X11, the clock): sleep 1, wake "
            "1");
  EXPECT_EQ(lines[7],
            "the desktop now: notification state 2 (do not disturb: the notification service "
            "holds notifications back); skip the schedule's shows when quiet: no");
  facts.notification_state = 5;
  EXPECT_EQ(schedule_lines(facts)[7],
            "the desktop now: notification state 5 (accepts notifications); skip the schedule's "
            "shows when quiet: no");
}

}  // namespace
}  // namespace skydrift
