// The app built with the diagnostics menu, on a virtual desktop of each test's own, driven
// through its tray menu: the mode check and the self-test write their files to the desktop
// folder and open them with the desktop's default handler for text (a stand-in that notes the
// path); the self-test's transparency verdict follows whether a compositor runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
// clang-format on
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>

#include "../support/plain_desktop.hpp"
#include "tray_app.hpp"

namespace skydrift::show_e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Mode check about 20 s; self-test: up to 30 s for the engine to go, 10 s idle, 4 s to the
// moment, the 14 s show (26 s at most by its time-out), on a loaded machine.
constexpr auto kModeCheckPatience = 120s;
constexpr auto kSelfTestPatience = 240s;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string without_cr(std::string text) {
  std::erase(text, '\r');
  return text;
}

class DiagnosticsApp : public TrayApp {
 protected:
  void TearDown() override {
    TrayApp::TearDown();
    desktop_.stop();
  }

  // A desktop with `options`, the stand-in handler for text files, the app started and the
  // panel of its first start closed as a user would; the icon's place.
  void ready(const std::string& options) {
    auto started = desktop_.start(options);
    ASSERT_TRUE(started.has_value()) << started.error();
    desktop_.export_variables();
    dir_ = desktop_.get("SKYDRIFT_DESKTOP_DIR");
    ASSERT_NO_FATAL_FAILURE(install_opener());
    ASSERT_NO_FATAL_FAILURE(start(SKYDRIFT_DIAGNOSTICS_APP));
    icon_ = wait_for_window(pid_, [](const Rect& r) { return r.width <= 64 && r.y >= 1040; });
    ASSERT_TRUE(icon_.has_value()) << "the icon did not appear in the dock's tray";
    const auto panel =
        wait_for_window(pid_, [](const Rect& r) { return r.width == 344 && r.height == 506; });
    ASSERT_TRUE(panel.has_value()) << "the first start did not open the panel";
    ASSERT_TRUE(click(Point{400, 400}, 1));
    ASSERT_TRUE(eventually([&] { return web_engine_processes(pid_).empty(); }))
        << "the closed panel's web engine processes stay";
  }

  // The default application for text/plain of this desktop's user: notes each path it is
  // given in a file.
  void install_opener() {
    const std::filesystem::path apps = dir_ / "data" / "applications";
    std::filesystem::create_directories(apps);
    const auto script = dir_ / "opener";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >>'" << opened_file().string()
                          << "'\n";
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    std::ofstream(apps / "skydrift-test-opener.desktop")
        << "[Desktop Entry]\nType=Application\nName=Opener\nExec=" << script.string()
        << " %f\nMimeType=text/plain;\n";
    std::ofstream(dir_ / "config" / "mimeapps.list")
        << "[Default Applications]\ntext/plain=skydrift-test-opener.desktop\n";
  }
  std::filesystem::path opened_file() const { return dir_ / "opened"; }

  // Waits until the handler was asked to open `name` in the desktop folder; its text.
  std::optional<std::string> wait_opened(const std::string& name, std::chrono::milliseconds limit) {
    const std::string path = (dir_ / "Desktop" / name).string();
    if (!eventually([&] { return read_file(opened_file()).find(path) != std::string::npos; },
                    limit)) {
      return std::nullopt;
    }
    return read_file(path);
  }

  // Self-test from the menu; the report's text, empty when none was opened.
  void self_test(std::string& report) {
    ASSERT_NO_FATAL_FAILURE(choose(*icon_, kSelfTestAt));
    auto text = wait_opened("Skydrift-report.txt", kSelfTestPatience);
    ASSERT_TRUE(text.has_value()) << "no report opened; opened: " << read_file(opened_file());
    report = std::move(*text);
    // The figures of this machine, for whoever reads the test's output.
    std::cout << "---- Skydrift-report.txt\n" << without_cr(report) << "----\n";
  }

  // Fractions of the menu's height: Play now, Quit, Self-test, Mode check.
  static constexpr double kSelfTestAt = 0.63;
  static constexpr double kModeCheckAt = 0.85;

  skydrift::testing::PlainDesktop desktop_;
  std::filesystem::path dir_;
  std::optional<Rect> icon_;
};

// The ex-style line's value and its parts: each part says yes exactly when its bit is set.
struct ExStyle {
  std::uint32_t value = 0;
  bool tool_window = false, no_activate = false, topmost = false, click_through = false,
       layered = false;
};

std::optional<ExStyle> ex_style_of(const std::string& text) {
  std::smatch m;
  if (!std::regex_search(text, m,
                         std::regex(R"(\nex-style 0x([0-9A-F]{8}) \(tool window (yes|no), )"
                                    R"(no-activate (yes|no), topmost (yes|no), click-through )"
                                    R"((yes|no), layered (yes|no)\)\n)"))) {
    return std::nullopt;
  }
  ExStyle style{static_cast<std::uint32_t>(std::stoul(m[1], nullptr, 16)),
                m[2] == "yes",
                m[3] == "yes",
                m[4] == "yes",
                m[5] == "yes",
                m[6] == "yes"};
  return style;
}

void expect_parts_match_bits(const ExStyle& s) {
  EXPECT_EQ(s.tool_window, (s.value & 0x80u) != 0);
  EXPECT_EQ(s.no_activate, (s.value & 0x08000000u) != 0);
  EXPECT_EQ(s.topmost, (s.value & 0x8u) != 0);
  EXPECT_EQ(s.click_through, (s.value & 0x20u) != 0);
  EXPECT_EQ(s.layered, (s.value & 0x80000u) != 0);
  EXPECT_EQ(s.value & ~0x080800A8u, 0u) << "no other bit";
}

// The report up to its app log, whose lines are the log's own.
std::string before_the_log(const std::string& text) {
  return text.substr(0, text.find("\n[the app's log since the launch"));
}

std::string verdict_of(const std::string& report) {
  if (report.find("\r\nverdict: TRANSPARENT") != std::string::npos) return "TRANSPARENT";
  if (report.find("\r\nverdict: NOT TRANSPARENT") != std::string::npos) return "NOT TRANSPARENT";
  return "";
}

TEST_F(DiagnosticsApp, ModeCheckThenSelfTestUnderTheCompositor) {
  ASSERT_NO_FATAL_FAILURE(ready(""));

  ASSERT_NO_FATAL_FAILURE(choose(*icon_, kModeCheckAt));
  const auto modes = wait_opened("Skydrift-modes.txt", kModeCheckPatience);
  ASSERT_TRUE(modes.has_value()) << "no mode check opened; opened: " << read_file(opened_file());
  EXPECT_TRUE(modes->starts_with("Skydrift mode check (test build 1.0.0, git ")) << *modes;
  std::cout << "---- Skydrift-modes.txt\n" << without_cr(*modes) << "----\n";
  EXPECT_THAT(*modes, HasSubstr("\r\nALL: OK\r\n"));
  EXPECT_THAT(*modes, HasSubstr("\r\nsystem: ")) << "the system and its kernel";
  EXPECT_THAT(*modes, HasSubstr(", kernel "));
  EXPECT_THAT(*modes, Not(HasSubstr("windows: ")));
  EXPECT_THAT(*modes, Not(HasSubstr("SOMETHING")));

  std::string report;
  ASSERT_NO_FATAL_FAILURE(self_test(report));
  const std::string text = without_cr(report);
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'),
            std::count(report.begin(), report.end(), '\r'))
      << "CR LF line ends";
  EXPECT_TRUE(text.starts_with("Skydrift self-test, build 1.0.0 (git ")) << text;
  EXPECT_EQ(verdict_of(report), "TRANSPARENT") << text;
  EXPECT_THAT(text, HasSubstr("\nWebKitGTK: 2."));
  EXPECT_THAT(text, HasSubstr("\nsystem: "));
  // Every label names what was measured here.
  for (const char* windows_word : {"Windows", "WebView2", "webview2", "GDI"})
    EXPECT_THAT(before_the_log(text), Not(HasSubstr(windows_word)));
  EXPECT_THAT(text, HasSubstr("\ncompositor: xcompmgr (the owner of _NET_WM_CM_S0)\n"));
  EXPECT_THAT(text, HasSubstr("\nscreenshots: XGetImage of the root window, the area of the "));
  EXPECT_THAT(text, HasSubstr(", the autostart entry /"));
  EXPECT_TRUE(std::regex_search(
      text,
      std::regex(R"(\ntold to go \d+ ms before the moment, the schedule's lead \(go to first )"
                 R"(frame: assumed, no show of the schedule measured yet\)\n)")))
      << "no show of the schedule played before the self-test";

  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      text, m, std::regex(R"(\nfirst frame ([+-]\d+) ms from the moment planned\n)")))
      << text;
  // Told to go ahead by the lead, the frame may land a little before the moment.
  EXPECT_LT(std::abs(std::stoi(m[1])), 2000) << "the first frame came long off its moment";
  EXPECT_TRUE(std::regex_search(
      text, m,
      std::regex(R"(\nidle, the panel closed, no window, WebKitGTK unloaded: memory (\d+\.\d) MB )"
                 R"(private, (\d+\.\d) MB working set \(\d+ processes\); CPU over 10 s )"
                 R"(\d+\.\d\d% of one core\n)")))
      << text;
  EXPECT_GT(std::stod(m[1]), 0.0);
  EXPECT_THAT(text, HasSubstr("WebKitGTK exited: only the app is left"));
  EXPECT_THAT(text, HasSubstr("\nopened since the launch: 1 "));
  EXPECT_THAT(text, HasSubstr("\nopen 1 (first run, cold): window made "));
  const auto style = ex_style_of(text);
  ASSERT_TRUE(style.has_value()) << text;
  expect_parts_match_bits(*style);
  EXPECT_TRUE(style->tool_window && style->no_activate && style->topmost && style->click_through &&
              style->layered)
      << "under a compositor every part holds";
  EXPECT_THAT(text, HasSubstr(" mode check: all OK\n")) << "in the report's app log";
}

TEST_F(DiagnosticsApp, WithoutACompositorTheSelfTestSeesNoTransparency) {
  ASSERT_NO_FATAL_FAILURE(ready("--no-compositor"));
  std::string report;
  ASSERT_NO_FATAL_FAILURE(self_test(report));
  EXPECT_EQ(verdict_of(report), "NOT TRANSPARENT") << without_cr(report);
  const std::string text = without_cr(report);
  const auto style = ex_style_of(text);
  ASSERT_TRUE(style.has_value()) << text;
  expect_parts_match_bits(*style);
  EXPECT_TRUE(style->tool_window && style->no_activate && style->topmost && style->click_through);
  EXPECT_FALSE(style->layered) << "an ARGB window that nothing blends is not layered";
  EXPECT_THAT(text, HasSubstr("\ncompositor: none (no owner of _NET_WM_CM_S0): nothing blends the "
                              "window with the desktop\n"));
}

}  // namespace
}  // namespace skydrift::show_e2e

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  XSetErrorHandler(skydrift::show_e2e::ignore_x_error);
  return RUN_ALL_TESTS();
}
