// The self-test's worker on the fake shell: when it starts, its steps and waits, the report
// file; and the pause's transparency check.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "../support/posix_shims.hpp"
#include "shows_fixture.hpp"

namespace skydrift::testing {
namespace {

using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr double kMoment = 1'800'000'000.0;

class SelfTestTest : public ::testing::Test, public ShowsFixture {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/skydrift-selftest.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    folder = dir;
    facts.set_desktop_folder(folder.string());
    wall_follows_sleeps = true;
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  std::string report_file() const {
    std::ifstream in(folder / "Skydrift-report.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The page ends its show as soon as it was told to go.
  void end_when_told() {
    on_sleep = [this] {
      const auto record = shows.current();
      if (record && told_to_go(record->label)) shows.show_done(record->id, {}, {});
    };
  }
  bool told_to_go(const std::string& label) const {
    for (const auto& e : shell.evaluated())
      if (e.label == label && e.script == "window.go && window.go()") return true;
    return false;
  }

  Shows& shows = shows_;
  std::filesystem::path folder;
};

TEST_F(SelfTestTest, AWindowMadeAheadThatWaitsEndsThenTheTestPlaysItsShowAndWritesTheReport) {
  shows.prepare(kMoment);
  ASSERT_TRUE(jobs.run_next());
  ASSERT_TRUE(shows.current() && shows.current()->window_made);

  shows.start_self_test();
  EXPECT_THAT(shell.destroyed(), ElementsAre("show-1"));
  EXPECT_FALSE(shows.current()) << "the window made ahead is ended";
  EXPECT_TRUE(shows.selftest_running());
  EXPECT_TRUE(shows.is_busy());
  ASSERT_EQ(jobs.pending(), 1u);

  // The page loads while the window is made and ends the show once it was told to go.
  shell.on_make([this](const WebWindowSpec&) { shows.show_event(2, "ready"); });
  on_sleep = [this] {
    if (told_to_go("show-2") && shows.current()) {
      shows.show_done(2, nlohmann::json{{"page", {"page: the time line", "page: more"}}}, {});
    }
  };
  ASSERT_TRUE(jobs.run_next());

  ASSERT_EQ(shell.made().size(), 2u);
  EXPECT_EQ(shell.made()[1].url, "index.html?id=2&selftest=1&ready=1&muted=0");
  // 1.5 s before measuring, 10 s idle, until 3 s before the moment, until the assumed lead
  // before the moment, one poll.
  EXPECT_THAT(sleeps(), ElementsAre(1.5, 10.0, 1.0, DoubleNear(3.0 - kAssumedGoLead, 1e-6), 0.1));
  EXPECT_THAT(shell.destroyed(), ElementsAre("show-1", "show-2"));
  EXPECT_FALSE(shows.selftest_running());
  EXPECT_FALSE(shows.is_busy());
  EXPECT_THAT(facts.opened(), ElementsAre((folder / "Skydrift-report.txt").string()));

  const std::string text = report_file();
  EXPECT_THAT(text, HasSubstr("\r\npage: the time line\r\n"));
  EXPECT_THAT(text, HasSubstr("processes of the app: 1 when the self-test began, 1 after waiting "
                              "0.0 s (WebView2 exited: only the app is left)"));
  EXPECT_THAT(text, HasSubstr("CPU over 10 s 0.00% of one core"));
  EXPECT_THAT(text, HasSubstr("the window was ready 3.00 s before the moment"));
  EXPECT_THAT(text, HasSubstr("verdict: no screenshot in the pause"));
  EXPECT_THAT(text, Not(HasSubstr("\n\n"))) << "every line ends in CR LF";
}

TEST_F(SelfTestTest, TheShowGoesAheadOfItsMomentByTheSchedulesLeadAndTheReportSaysSo) {
  // The page reports its first frame at the first poll after the go, 0.1 s on the fake clock:
  // the go came the assumed lead (20 ms) before the moment, so the frame lands 80 ms after it.
  shell.on_make([this](const WebWindowSpec&) { shows.show_event(1, "ready"); });
  on_sleep = [this] {
    auto record = shows.current();
    if (!record || !told_to_go("show-1")) return;
    if (!record->first_frame_wall) shows.show_event(1, "first_frame");
    shows.show_done(1, nlohmann::json::object(), {});
  };
  shows.start_self_test();
  ASSERT_TRUE(jobs.run_next());
  const std::string text = report_file();
  EXPECT_THAT(text, HasSubstr("\r\nfirst frame +80 ms from the moment planned\r\n"));
  EXPECT_THAT(text,
              HasSubstr("\r\ntold to go 20 ms before the moment, the schedule's lead (go "
                        "to first frame: assumed, no show of the schedule measured yet)\r\n"));
  EXPECT_THAT(text, HasSubstr("the window was ready 3.00 s before the moment"));
  ASSERT_EQ(ended().size(), 1u);
  EXPECT_NEAR(*ended()[0].first_frame_wall - *ended()[0].moment, 0.1 - kAssumedGoLead, 1e-6);
}

TEST_F(SelfTestTest, AShowThatPlaysItsWholeLengthIsWaitedFor) {
  // The page ends the show 14 s after its go, as the real video does: far beyond a few seconds
  // of polls, within the wait's bound.
  shell.on_make([this](const WebWindowSpec&) { shows.show_event(1, "ready"); });
  int polls_after_go = 0;
  on_sleep = [&] {
    if (!told_to_go("show-1") || !shows.current()) return;
    if (++polls_after_go * 0.1 >= 14.0)
      shows.show_done(1, nlohmann::json{{"page", {"page: the whole show"}}}, {});
  };
  shows.start_self_test();
  ASSERT_TRUE(jobs.run_next());
  EXPECT_THAT(report_file(), HasSubstr("\r\npage: the whole show\r\n"));
  EXPECT_FALSE(shows.current());
}

TEST_F(SelfTestTest, TheLastWebWindowHadGoneBeforeTheTestBegan) {
  shows.play_now();
  ASSERT_TRUE(jobs.run_next());
  shows.end_show(1, nlohmann::json::object(), {});  // its window goes now
  jobs.run_all();
  end_when_told();
  shows.start_self_test();
  ASSERT_TRUE(jobs.run_next());
  // Some time, never below zero, passed between the window going and the test's start.
  const std::string text = report_file();
  EXPECT_TRUE(std::regex_search(
      text,
      std::regex(R"(the last WebView2 window had gone \d+\.\d s before the self-test began)")))
      << text;
}

TEST_F(SelfTestTest, TheIdleLineCountsTheLargerOfTheTwoProcessCounts) {
  end_when_told();
  facts.set_sample_processes(4, 3);  // the CPU sample saw 4, the memory sample 3
  shows.start_self_test();
  jobs.run_all();  // the test, then its show's time-out
  EXPECT_THAT(report_file(), HasSubstr("MB working set (4 processes); CPU over 10 s"));
  facts.set_sample_processes(2, 5);
  shows.start_self_test();
  jobs.run_all();
  EXPECT_THAT(report_file(), HasSubstr("MB working set (5 processes); CPU over 10 s"));
}

TEST_F(SelfTestTest, AReportBuiltAfterTheRecordHasLeftStillReachesTheFile) {
  // The page's end comes on another thread, and building the report there takes a while: the
  // record has left before the report is in its slot.
  shell.on_make([this](const WebWindowSpec&) { shows.show_event(1, "ready"); });
  std::thread ender;
  std::atomic<bool> ending{false};
  std::atomic<int> polls_while_ending{0};  // after the record has left
  on_sleep = [&] {
    if (ending && !shows.current()) ++polls_while_ending;
    // The fake clock moves on with each poll: a real millisecond each lets the other thread run.
    if (ender.joinable()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (told_to_go("show-1") && !ender.joinable()) {
      ender = std::thread([&] {
        ending = true;
        shows.show_done(1, nlohmann::json{{"page", {"page: told late"}}}, {});
      });
    }
  };
  facts.on_cpu_sample([&] {  // sampled while the end builds the report
    if (!ending) return;
    for (int i = 0; i < 300 && polls_while_ending < 3; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  shows.start_self_test();
  ASSERT_TRUE(jobs.run_next());
  ender.join();
  EXPECT_THAT(report_file(), HasSubstr("\r\npage: told late\r\n"));
  EXPECT_FALSE(shows.selftest_running());
}

TEST_F(SelfTestTest, AnEngineThatStaysAndAWindowThatCannotBeMadeStillGiveAReport) {
  facts.set_processes({1, 2});
  shell.fail_make("no display");
  shows.start_self_test();
  ASSERT_TRUE(jobs.run_next());

  const std::string text = report_file();
  EXPECT_THAT(text, HasSubstr("processes of the app: 2 when the self-test began, 2 after waiting "
                              "30.0 s (WebView2 still running after 30 s)"));
  EXPECT_THAT(text, HasSubstr("cannot make the window: window: no display"));
  EXPECT_THAT(text, HasSubstr("cannot start: go: no window show-1"));
  EXPECT_FALSE(shows.current());
  EXPECT_FALSE(shows.selftest_running());
}

TEST_F(SelfTestTest, WhileAShowPlaysOrATestRunsNothingStarts) {
  shows.play_now();
  ASSERT_TRUE(jobs.run_next());  // made at once and told to go: its time-out waits
  ASSERT_EQ(jobs.pending(), 1u);
  shows.start_self_test();
  EXPECT_FALSE(shows.selftest_running());
  EXPECT_EQ(jobs.pending(), 1u);
  EXPECT_THAT(shell.destroyed(), IsEmpty());
  shows.end_show(1, nlohmann::json::object(), {});
  jobs.run_all();

  shows.start_self_test();
  shows.start_self_test();
  EXPECT_EQ(jobs.pending(), 1u) << "one worker for two requests";
}

TEST_F(SelfTestTest, ASecondRequestLeavesTheTestsOwnWindowMadeAhead) {
  shows.start_self_test();
  on_sleep = [this] {
    // While the test's window waits for its moment, the menu asks again.
    if (shows.current() && shows.current()->window_made && !shows.current()->go_at)
      shows.start_self_test();
  };
  ASSERT_TRUE(jobs.run_next());
  EXPECT_TRUE(told_to_go("show-1"));
}

Screenshot solid(std::uint32_t w, std::uint32_t h, std::uint8_t value) {
  return Screenshot{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, value)};
}

// The self-test's show on a small monitor; the page sends its mask in the pause, then ends.
class PauseTest : public SelfTestTest {
 protected:
  void play_with_mask(const std::string& mask, std::uint32_t cols, std::uint32_t rows) {
    shell.set_primary(Monitor{"", {0, 0, 200, 130}, 1.0, {0, 0, 200, 130}});
    on_sleep = [this, mask, cols, rows] {
      auto record = shows.current();
      if (!record || !told_to_go("show-1")) return;
      EXPECT_EQ(record->place, (Rect{0, 0, 200, 130}));
      EXPECT_TRUE(record->desktop_before || record->desktop_before_error)
          << "taken of the place before the window showed";
      shows.pause_capture(7, mask, cols, rows, 11.0);  // another show's: dropped
      EXPECT_EQ(shows.current()->transparency_verdict, "no screenshot in the pause");
      shows.pause_capture(1, mask, cols, rows, 11.25);
      paused = shows.current();
      shows.show_done(1, nlohmann::json::object(), {});
    };
    shows.start_self_test();
    ASSERT_TRUE(jobs.run_next());
    ASSERT_TRUE(paused);
  }
  std::optional<Show> paused;
};

// Top rows empty, bottom rows car.
std::string half_and_half(std::uint32_t cols, std::uint32_t rows) {
  return std::string(std::size_t{cols} * (rows / 2), '0') +
         std::string(std::size_t{cols} * (rows - rows / 2), '2');
}

TEST_F(PauseTest, TheSameScreenBeforeAndInThePauseIsACarNotSeen) {
  facts.set_screenshots({solid(200, 130, 50)});
  facts.put_back_answers(true);  // the taskbar lies above the window
  ASSERT_NO_FATAL_FAILURE(play_with_mask(half_and_half(20, 13), 20, 13));
  EXPECT_EQ(paused->transparency_verdict,
            "CAR NOT SEEN (0.0% of the car differs): the window is invisible, or GDI does not "
            "see it");
  ASSERT_EQ(paused->transparency_lines.size(), 4u);
  EXPECT_THAT(paused->transparency_lines[0],
              ::testing::StartsWith("screenshots: GDI BitBlt of the window's 200x130 px, before "
                                    "the show and at 11.250 s ("));
  EXPECT_EQ(paused->transparency_lines[3], "verdict: " + paused->transparency_verdict);
  EXPECT_EQ(paused->taskbar_over_car, true);
  EXPECT_FALSE(paused->desktop_before) << "taken out of the record";
  EXPECT_THAT(report_file(), HasSubstr("the taskbar over the car at the pause's screenshot: YES"));
}

TEST_F(PauseTest, AWindowThatMovedIsNotCompared) {
  facts.set_screenshots({solid(200, 130, 50)});
  facts.set_window_rect(Rect{0, 10, 200, 130});
  ASSERT_NO_FATAL_FAILURE(play_with_mask(half_and_half(20, 13), 20, 13));
  EXPECT_EQ(paused->transparency_verdict,
            "not compared: the window is at Rect { x: 0, y: 10, w: 200, h: 130 }, the desktop "
            "was taken at Rect { x: 0, y: 0, w: 200, h: 130 }");
  EXPECT_EQ(paused->taskbar_over_car, false);
}

TEST_F(PauseTest, AFailedBeforeScreenshotIsTheVerdict) {
  ASSERT_NO_FATAL_FAILURE(play_with_mask(half_and_half(20, 13), 20, 13));
  EXPECT_EQ(paused->transparency_verdict, "not compared: screenshot failed: no screen in the fake");
}

}  // namespace
}  // namespace skydrift::testing
