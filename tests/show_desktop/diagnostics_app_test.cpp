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
  EXPECT_THAT(*modes, HasSubstr("\r\nALL: OK\r\n"));
  EXPECT_THAT(*modes, Not(HasSubstr("SOMETHING")));

  std::string report;
  ASSERT_NO_FATAL_FAILURE(self_test(report));
  const std::string text = without_cr(report);
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'),
            std::count(report.begin(), report.end(), '\r'))
      << "CR LF line ends";
  EXPECT_TRUE(text.starts_with("Skydrift self-test, build 1.0.0 (git ")) << text;
  EXPECT_EQ(verdict_of(report), "TRANSPARENT") << text;
  EXPECT_THAT(text, HasSubstr("\nwebview2: 2."));

  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      text, m, std::regex(R"(\nfirst frame \+(\d+) ms from the moment planned\n)")))
      << text;
  EXPECT_LT(std::stoi(m[1]), 2000) << "the first frame came long after its moment";
  EXPECT_TRUE(std::regex_search(
      text, m,
      std::regex(R"(\nidle, the panel closed, no window, WebView2 unloaded: memory (\d+\.\d) MB )"
                 R"(private, (\d+\.\d) MB working set \(\d+ processes\); CPU over 10 s )"
                 R"(\d+\.\d\d% of one core\n)")))
      << text;
  EXPECT_GT(std::stod(m[1]), 0.0);
  EXPECT_THAT(text, HasSubstr("WebView2 exited: only the app is left"));
  EXPECT_THAT(text, HasSubstr("\nopened since the launch: 1 "));
  EXPECT_THAT(text, HasSubstr("\nopen 1 (first run, cold): window made "));
  EXPECT_THAT(text, HasSubstr("\nex-style 0x080800A8 (tool window yes, no-activate yes, topmost "
                              "yes, click-through yes, layered yes)\n"));
  EXPECT_THAT(text, HasSubstr(" mode check: all OK\n")) << "in the report's app log";
}

TEST_F(DiagnosticsApp, WithoutACompositorTheSelfTestSeesNoTransparency) {
  ASSERT_NO_FATAL_FAILURE(ready("--no-compositor"));
  std::string report;
  ASSERT_NO_FATAL_FAILURE(self_test(report));
  EXPECT_EQ(verdict_of(report), "NOT TRANSPARENT") << without_cr(report);
}

}  // namespace
}  // namespace skydrift::show_e2e

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  XSetErrorHandler(skydrift::show_e2e::ignore_x_error);
  return RUN_ALL_TESTS();
}
