/*
 * Fills SelfTestReportInput records by hand, turns them into text with self_test_report and checks
 * the result; no show is run. Two tests compare the whole text with a stored file, so a change to
 * one label breaks both. The next three look for single lines or for words that must be absent,
 * and so survive changes elsewhere in the report. The tests start from common() and set on top of
 * it what they are about, which means a change there reaches all of them. The last test sends the
 * text through write_report_file and checks the bytes on disk.
 */
#include "show/self_test_report.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "modes/report_file.hpp"

namespace skydrift {
namespace {

// Opened in binary so that line ends reach the comparison as they are stored. A file that cannot
// be opened gives an empty string and no error of its own; the comparison then fails with the
// whole report as the difference.
std::string fixture(const char* name) {
  std::ifstream in(std::filesystem::path(SKYDRIFT_SHOW_FIXTURES) / name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Leaves web_engine_version and words alone: the tests set the first themselves, and without the
// second the report uses the Windows wording, such as WebView2.
SelfTestReportInput common() {
  SelfTestReportInput in;
  in.build_identity = "1.0.0 (git cb429b3, built 2026-11-10 19:57 UTC)";
  in.windows_version = "Debian GNU/Linux 12 (bookworm) 12, build 6.1.0-18-amd64";
  in.tray = {"mono", 22, 96, false, "mono-dark-24 for a 22 px slot at 96 dpi, dark taskbar"};
  in.panel.fonts = nullptr;
  in.panel.layout = nullptr;
  in.panel.mode = "pomodoro";
  in.panel.enabled = true;
  in.panel.work = 25;
  in.panel.brk = 5;
  in.panel.random_from = 30;
  in.panel.random_to = 90;
  in.schedule_lines = {"the schedule is not running"};
  in.processors = 2;
  return in;
}

TEST(SelfTestReport, AFilledRecordGivesEverySectionInOrder) {
  SelfTestReportInput in = common();
  in.web_engine_version = "2.50.4";
  in.panel.apps_theme_dark = true;
  in.panel.fonts = nlohmann::json{{"body", "Cantarell"}};
  in.panel.settings_kept = true;
  in.panel.login_item_present = true;
  in.panel.open_at_login = true;
  in.panel.layout = nlohmann::json{{"w", 360}};
  in.panel.last_place = "panel: at (1500, 600)";
  in.panel.records = {{"click", true, 310.0, 420.0, 450.0, 480.0, true},
                      {"click", false, std::nullopt, 120.0, 140.0, std::nullopt, false},
                      {"first run", true, 300.0, 400.0, 430.0, 520.0, true}};
  Show& s = in.show;
  s.selftest = true;
  s.made_ahead = true;
  s.moment = 1000.0;
  s.window_made_ms = 402.4;
  s.page_ready_ms = 611.0;
  s.app_processes_at_start = 1;
  s.first_frame_wall = 1000.0423;
  s.first_frame_ms = std::pair{3050.0, 41.6};
  const ShowInstant first{std::chrono::seconds(100)};
  s.first_frame_at = first;
  s.cpu_at_first_frame = CpuSample{1'000'000, 3, 0, 0, 10.0};
  // The last field is a time in seconds, so this sample lies 10 s after the one at the first
  // frame. The Linux test shows the same subtraction: 0 and 1.0 are printed as "cpu over 1.0 s".
  // The second field is the process count.
  in.cpu_at_end = CpuSample{81'000'000, 3, 40'000'000, 100'000'000, 20.0};
  s.place = Rect{129, 0, 1662, 1080};
  in.window_rect_at_end = Rect{129, 0, 1662, 1080};
  in.ex_style = kExToolWindow | kExNoActivate | kExTopmost | kExTransparent | kExLayered;
  s.screen_lines = {"monitor: 1920x1080", "work area: 1920x1040"};
  s.pre_show_lines = {"processes of the app: ...", "idle: ..."};
  s.shell_events = 4;
  // The three times lie after, before and exactly at the first frame, so their offsets from it are
  // +1250 ms, -500 ms and 0. They are not in time order.
  s.put_back = {{first + std::chrono::milliseconds(1250), 3},
                {first - std::chrono::milliseconds(500), 4},
                {first, 42}};
  s.taskbar_over_car = false;
  s.events = {"window shown in 12 ms", "the window was ready 2.40 s before the moment"};
  s.transparency_lines = {"screenshots: ...", "empty places ...", "car ...",
                          "verdict: TRANSPARENT"};
  s.transparency_verdict = "TRANSPARENT";
  // The 7 among the page's lines is not a string, so the report has to deal with an element it
  // cannot take as text.
  in.lines = nlohmann::json{{"page", {"page: time line", "page: second", 7, "page: third"}},
                            {"smooth", {"frames: 412"}},
                            {"sound", {"sound: muted"}}};
  in.errors = {"a page error"};
  in.schedule_lines = {"driver: 1", "shows of the schedule: ..."};
  in.log_lines = {"10:00:00.000 Skydrift 1.0.0", "10:00:01.000 tray icon: ..."};
  EXPECT_EQ(self_test_report(in), fixture("report_filled.txt"));
}

TEST(SelfTestReport, NoPanelNoFirstFrameNoMaskAndALongLog) {
  SelfTestReportInput in = common();
  in.web_engine_version = std::unexpected(std::string("no web engine"));
  Show& s = in.show;
  s.selftest = true;
  s.made_ahead = true;
  s.moment = 1000.0;
  s.app_processes_at_start = 3;
  // A put-back with no first_frame_at set: there is no first frame to count its time from.
  s.put_back = {{ShowInstant{}, 3}};
  s.cpu_at_first_frame = std::nullopt;
  // An end sample without one at the first frame leaves nothing to subtract from, so no CPU use
  // can be worked out.
  in.cpu_at_end = CpuSample{};
  // A JSON string in place of the object of arrays. Indexing a string by key throws in
  // nlohmann::json, so the report has to get through without doing that.
  in.lines = "not an object";
  for (int i = 1; i <= 230; ++i) in.log_lines.push_back(fmt::format("log line {}", i));
  EXPECT_EQ(self_test_report(in), fixture("report_bare.txt"));
}

TEST(SelfTestReport, OnLinuxEveryLabelNamesWhatWasMeasured) {
  SelfTestReportInput in = common();
  in.words = &linux_report_words();
  in.windows_version = "Debian GNU/Linux 12, kernel 6.1.0-18-amd64";
  in.web_engine_version = "2.50.4";
  in.panel.login_item_place = "/home/u/.config/autostart/com.brightmoor.skydrift.desktop";
  // The empty time is printed as "window made -", the next three as 120, 140 and 160 ms, and the
  // closing false as "focus NOT taken". The first false means not cold, hence "0 of 1" cold opens.
  in.panel.records = {{"click", false, std::nullopt, 120.0, 140.0, 160.0, false}};
  in.show.app_processes_at_start = 2;
  in.show.cpu_at_first_frame = CpuSample{};
  in.show.first_frame_ms = std::pair{100.0, 20.0};
  in.cpu_at_end = CpuSample{0, 3, 0, 0, 1.0};
  in.schedule_lines = {"the schedule is not running"};
  const std::string text = self_test_report(in);
  // A \n at the start or end of a text ties it to the start or end of a report line; a text
  // without one may match in the middle of a line.
  for (const char* line :
       {"\nsystem: Debian GNU/Linux 12, kernel 6.1.0-18-amd64\n", "\nWebKitGTK: 2.50.4\n",
        "\n[WebKitGTK unloaded: the app's processes, memory and CPU with no window]\n",
        "\nwindow made - (WebKitGTK was running), ",
        "\ntheme: light (the desktop's colour scheme); fonts: null\n",
        "; Open at login: the switch off, the autostart entry "
        "/home/u/.config/autostart/com.brightmoor.skydrift.desktop ABSENT\n",
        "\nopened since the launch: 1 (each makes its window anew; cold = WebKitGTK was not "
        "running)\n",
        "\nopen 1 (click, WebKitGTK running): window made -, page ready 120 ms, window shown 140 "
        "ms, first frame painted 160 ms after the click; focus NOT taken (the window manager "
        "refused: a click outside still closes it)\n",
        "\ncold opens (WebKitGTK unloaded before): 0 of 1\n",
        "\ntray icon: variant mono (D: white/black like the desktop's own); ",
        "\ncpu over 1.0 s of the show: app + WebKitGTK (3 processes) ",
        "\n[modes: the schedule, its counters, the system's events (logind, the screensaver "
        "service, X11, the clock)]\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin:\n" << text;
  }
  // Catches a label that is written straight into the report instead of being taken from the Linux
  // words.
  for (const char* windows_word : {"Windows", "WebView2", "webview2", "GDI"})
    EXPECT_EQ(text.find(windows_word), std::string::npos) << windows_word << " in:\n" << text;
}

TEST(SelfTestReport, AThemeThatCouldNotBeReadIsTheFallback) {
  SelfTestReportInput in = common();
  in.words = &linux_report_words();
  in.web_engine_version = "2.50.4";
  // Only the reason is set, and apps_theme_dark keeps its default: the reason alone must turn the
  // plain "light" into "light, the fallback" and appear in the brackets.
  in.panel.apps_theme_unread =
      "neither the settings portal nor GTK's settings name a colour scheme";
  EXPECT_NE(self_test_report(in).find(
                "\ntheme: light, the fallback: the desktop's colour scheme could not be read "
                "(neither the settings portal nor GTK's settings name a colour scheme); fonts: "
                "null\n"),
            std::string::npos)
      << self_test_report(in);
}

TEST(SelfTestReport, TheWindowIsColdOnlyWhenTheAppRanAlone) {
  // The count includes the app itself, so 1 means that it ran alone and 2 is the first count with
  // an engine process. A count of 0 is treated like 1.
  const std::pair<std::size_t, const char*> cases[] = {{0, "cold: WebView2 was not running"},
                                                       {1, "cold: WebView2 was not running"},
                                                       {2, "WebView2 was running"},
                                                       {3, "WebView2 was running"}};
  for (const auto& [processes, words] : cases) {
    SelfTestReportInput in = common();
    in.web_engine_version = "2.50.4";
    in.show.app_processes_at_start = processes;
    EXPECT_NE(self_test_report(in).find(fmt::format("\nwindow made - ({}), the page ready", words)),
              std::string::npos)
        << processes << " processes";
  }
}

TEST(SelfTestReport, TheFileHasCrLfLineEnds) {
  SelfTestReportInput in = common();
  in.web_engine_version = "2.50.4";
  const std::string text = self_test_report(in);
  const auto folder = std::filesystem::temp_directory_path() / "skydrift-report-crlf-test";
  std::filesystem::create_directories(folder);
  const auto written = write_report_file(folder.string(), folder.string(), kReportFile, text);
  ASSERT_TRUE(written) << written.error();
  // Binary again: text mode on Windows would turn CR LF into LF while reading and hide what is
  // checked here.
  std::ifstream file(*written, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  file.close();  // an open file cannot be removed on Windows
  std::filesystem::remove_all(folder);
  const std::string b = bytes.str();
  // An empty file would pass the loop below without a single check.
  ASSERT_FALSE(b.empty());
  std::size_t lf = 0;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (b[i] != '\n') continue;
    ++lf;
    // The test for i > 0 comes first, so a line feed as the very first byte fails here and does
    // not read in front of the string.
    ASSERT_TRUE(i > 0 && b[i - 1] == '\r') << "a bare line feed at " << i;
  }
  // The text holds bare line feeds and the file must hold as many, each now behind a CR: "a\nb\n"
  // becomes "a\r\nb\r\n", two in both. A different count means that lines were lost or added.
  EXPECT_EQ(lf, static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
}

}  // namespace
}  // namespace skydrift
