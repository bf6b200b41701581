/*
 * Takes a Shows through the life of a show on a fake shell, with worker jobs queued and run one at
 * a time by the test. For a window made ahead, prepare queues the making, play queues the go, and
 * the go shows the window and queues the time-out; play_now without such a window makes it and
 * goes in one job. The page's side is played by calls to show_event and show_done. Since jobs run
 * in the order they were queued, a test has to use up a finished show's time-out before the next
 * run_next can mean the next show.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <regex>
#include <system_error>
#include <thread>

#include "show/web_window_clock.hpp"
#include "shows_fixture.hpp"

namespace skydrift::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// In seconds on the wall clock. The fixture's clock starts 0.25 s later and, in these tests, moves
// only when wall is set.
constexpr double kMoment = 1'800'000'000.0;

// GoogleTest builds a new object for each test, so ids begin again at 1 and literals such as
// "show-1" hold.
class ShowsTest : public ::testing::Test, public ShowsFixture {
 protected:
  Shows& shows = shows_;

  // Keeps the order in which the scripts were sent, so ElementsAre also checks their sequence.
  std::vector<std::string> scripts_for(const std::string& label) const {
    std::vector<std::string> out;
    for (const auto& e : shell.evaluated())
      if (e.label == label) out.push_back(e.script);
    return out;
  }
  // Needs a current show, because the optional is dereferenced without a check.
  std::vector<std::string> events_of_current() const { return shows_.current()->events; }
};

TEST_F(ShowsTest, WindowMadeAheadWaitsHiddenThenGoesAtTheMoment) {
  shows.prepare(kMoment);
  EXPECT_FALSE(shows.is_busy()) << "a window made ahead and waiting is not busy";
  ASSERT_EQ(jobs.pending(), 1u);
  jobs.run_next();

  ASSERT_EQ(shell.made().size(), 1u);
  const WebWindowSpec spec = shell.made()[0];
  EXPECT_EQ(spec.label, "show-1");
  // ready is 1 for a window made ahead, whose page waits for the window.go script, and 0 for one
  // made at once, whose page plays once loaded and gets no such script.
  EXPECT_EQ(spec.url, "index.html?id=1&selftest=0&ready=1&muted=0");
  EXPECT_EQ(spec.title, "Skydrift");
  EXPECT_DOUBLE_EQ(spec.width, 1662);
  EXPECT_DOUBLE_EQ(spec.height, 1080);
  EXPECT_DOUBLE_EQ(spec.x, 129);
  EXPECT_DOUBLE_EQ(spec.y, 0);
  EXPECT_TRUE(spec.hidden);
  EXPECT_TRUE(spec.frameless);
  EXPECT_TRUE(spec.topmost);
  EXPECT_TRUE(spec.transparent);
  EXPECT_FALSE(spec.focusable);
  EXPECT_TRUE(spec.overlay);
  EXPECT_EQ(spec.background_rgba & 0xFFu, 0u) << "alpha 0";
  EXPECT_THAT(shell.click_through(), ElementsAre("show-1"));
  EXPECT_THAT(shell.shown(), IsEmpty());
  EXPECT_THAT(scripts_for("show-1"), IsEmpty());
  EXPECT_EQ(jobs.pending(), 0u) << "no time-out while it waits";
  auto record = shows.current();
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->window_made);
  EXPECT_TRUE(record->window_made_ms);
  EXPECT_NE(record->hwnd, 0u);
  EXPECT_EQ(record->place, (Rect{129, 0, 1662, 1080}));
  EXPECT_EQ(record->screen_lines.size(), 2u);
  EXPECT_EQ(record->transparency_verdict, "no screenshot in the pause");
  EXPECT_EQ(making_over(), 1);

  shows.show_event(1, "ready");
  EXPECT_TRUE(shows.current()->page_ready);

  // Half a second off the moment given to prepare, which shows that the moment of play replaces
  // the earlier one.
  shows.play(kMoment + 0.5);
  EXPECT_TRUE(shows.is_busy());
  EXPECT_EQ(*shows.current()->moment, kMoment + 0.5);
  ASSERT_EQ(jobs.pending(), 1u);
  jobs.run_next();  // go
  ASSERT_EQ(shell.shown().size(), 1u);
  EXPECT_EQ(shell.shown()[0].label, "show-1");
  EXPECT_EQ(shell.shown()[0].place, (Rect{129, 0, 1662, 1080}));
  EXPECT_THAT(scripts_for("show-1"), ElementsAre("window.go && window.go()"));
  EXPECT_TRUE(shell.watching());
  ASSERT_TRUE(shows.current()->shown);
  EXPECT_THAT(events_of_current(), ElementsAre(StartsWith("window shown in ")));
  // std::regex: GoogleTest's own regular expressions on Windows have no brackets.
  EXPECT_TRUE(std::regex_match(events_of_current()[0], std::regex("window shown in [0-9]+ ms")))
      << events_of_current()[0];
  EXPECT_THAT(log(), IsEmpty()) << "a window made ahead that is used writes nothing";

  // Set by hand to 17 ms after the planned moment. The hook receives both times, planned and real,
  // so the difference can be taken by whoever listens.
  wall = kMoment + 0.517;
  shows.show_event(1, "first_frame");
  ASSERT_EQ(first_frames().size(), 1u);
  EXPECT_EQ(first_frames()[0], (std::pair{kMoment + 0.5, kMoment + 0.517}));
  EXPECT_EQ(*shows.current()->first_frame_wall, kMoment + 0.517);

  shows.show_done(1, nlohmann::json::object(), {});
  EXPECT_FALSE(shows.current());
  EXPECT_FALSE(shows.is_busy());
  EXPECT_THAT(shell.destroyed(), ElementsAre("show-1"));
  EXPECT_FALSE(shell.watching()) << "the shell-event watch goes with the show";
  EXPECT_TRUE(last_web_window_gone());

  ASSERT_EQ(jobs.pending(), 1u) << "the time-out was armed at go";
  // The time-out job is not withdrawn when its show ends. It still runs, asks for its full sleep,
  // and then has to find that the show with its id has left.
  jobs.run_next();
  EXPECT_THAT(sleeps(), ElementsAre(25.741));
  ASSERT_EQ(ended().size(), 1u);
  EXPECT_THAT(ended()[0].events, ElementsAre(StartsWith("window shown in ")))
      << "the time-out of an ended show adds nothing";
}

TEST_F(ShowsTest, LogicalSizeAndPlaceFollowTheScaleFactor) {
  // The window takes the full monitor height of 1620, not the 1560 of the second rectangle, and is
  // centred: (2880 - 2493) / 2 = 193.5, which becomes 194. The spec is in logical units, so each
  // value is divided by 1.5 and the height becomes 1080, while the later show step uses physical
  // pixels.
  shell.set_primary(Monitor{"", {0, 0, 2880, 1620}, 1.5, {0, 0, 2880, 1560}});
  shows.play_now();
  jobs.run_next();
  const WebWindowSpec spec = shell.made().at(0);
  EXPECT_DOUBLE_EQ(spec.width, 2493 / 1.5);
  EXPECT_DOUBLE_EQ(spec.height, 1080);
  EXPECT_DOUBLE_EQ(spec.x, 194 / 1.5);
  EXPECT_DOUBLE_EQ(spec.y, 0);
  EXPECT_EQ(shell.shown().at(0).place, (Rect{194, 0, 2493, 1620})) << "shown in physical pixels";
}

TEST_F(ShowsTest, PlayWithNoWindowMadeAheadMakesOneAtOnce) {
  shows.play(kMoment);
  EXPECT_THAT(log(), ElementsAre("show: no window made ahead (made now)"));
  EXPECT_TRUE(shows.is_busy()) << "a show made at once is busy from its start";
  // One job both makes the window and shows it, unlike a window made ahead, which needs a second
  // job for the go.
  jobs.run_next();
  ASSERT_EQ(shell.made().size(), 1u);
  EXPECT_EQ(shell.made()[0].url, "index.html?id=1&selftest=0&ready=0&muted=0");
  EXPECT_EQ(shell.shown().size(), 1u);
  EXPECT_THAT(scripts_for("show-1"), IsEmpty()) << "its page plays once loaded";
  EXPECT_TRUE(shows.current()->go_at);
  EXPECT_EQ(*shows.current()->moment, kMoment);
}

TEST_F(ShowsTest, PlayWhileAShowMadeAtOncePlaysOnlyWritesItsLine) {
  shows.play_now();
  jobs.run_next();
  // The log line is the same as for a window that is really made now, but the playing show blocks
  // a new one: no window, no job and no new moment come of this call.
  shows.play(kMoment);
  EXPECT_THAT(log(), ElementsAre("show: no window made ahead (made now)"));
  EXPECT_EQ(shell.made().size(), 1u);
  EXPECT_EQ(shows.current()->id, 1u);
  EXPECT_FALSE(shows.current()->moment) << "the playing show keeps its own (no) moment";
  EXPECT_EQ(jobs.pending(), 1u) << "only the time-out";
}

TEST_F(ShowsTest, DropBeforeMakingStartsFailsWithTheShowWasStopped) {
  shows.prepare(kMoment);
  // The making job is already queued and cannot be taken back. It runs later, finds its show gone
  // and reports that as its error, which explains the second log line.
  shows.drop_prepared();
  EXPECT_FALSE(shows.current());
  jobs.run_all();
  EXPECT_THAT(shell.made(), IsEmpty());
  EXPECT_THAT(log(),
              ::testing::UnorderedElementsAre(
                  "show: the window made ahead is not needed, it goes",
                  "show: the window for the moment could not be made: the show was stopped"));
  EXPECT_THAT(shell.open_windows(), IsEmpty());
  EXPECT_EQ(making_over(), 1) << "making is over, also when it failed";
}

TEST_F(ShowsTest, DropWhileTheWindowIsBuiltDestroysTheNewWindow) {
  // The callback runs inside the making, in place of a call from another thread. A plain mutex
  // that Shows held while calling the shell would deadlock here as soon as drop_prepared wanted
  // it.
  shell.on_make([this](const WebWindowSpec&) {
    EXPECT_TRUE(shows.window_being_made());
    shows.drop_prepared();
  });
  shows.prepare(kMoment);
  jobs.run_all();
  EXPECT_THAT(log(),
              ::testing::UnorderedElementsAre(
                  "show: the window made ahead is not needed, it goes",
                  "show: the window for the moment could not be made: the show was stopped while "
                  "its window was made"));
  EXPECT_THAT(shell.open_windows(), IsEmpty());
  // When the drop came, the window was not finished and the drop could not close it. The making
  // job has to look again after the build and destroy what it has just made.
  EXPECT_THAT(shell.destroyed(), ElementsAre("show-1"));
  EXPECT_FALSE(shows.current());
  EXPECT_FALSE(shows.window_being_made());
}

TEST_F(ShowsTest, DropLeavesAShowThatWasToldToPlay) {
  shows.drop_prepared();  // nothing to drop
  shows.prepare(kMoment);
  jobs.run_next();
  shows.play(kMoment);
  // The go is queued but has not run. From play on the show counts as told to play, so a drop in
  // this gap must leave it alone.
  shows.drop_prepared();
  EXPECT_TRUE(shows.current());
  jobs.run_next();  // go
  EXPECT_TRUE(shows.current()->shown);
  EXPECT_THAT(log(), IsEmpty());
}

TEST_F(ShowsTest, PlayWhileTheWindowMadeAheadIsStillBeingMadeGoesWhenMakingIsOver) {
  // play arrives when there is no finished window to show. It has to be remembered, and the making
  // job then does the go itself, so a single run_next is enough.
  shell.on_make([this](const WebWindowSpec&) { shows.play(kMoment); });
  shows.prepare(kMoment);
  jobs.run_next();
  EXPECT_EQ(shell.shown().size(), 1u);
  EXPECT_THAT(scripts_for("show-1"), ElementsAre("window.go && window.go()"));
  EXPECT_THAT(log(), IsEmpty());
  EXPECT_EQ(jobs.pending(), 1u) << "the time-out";
}

TEST_F(ShowsTest, PlayNowUsesAWindowMadeAheadAndClearsItsMoment) {
  shows.prepare(kMoment);
  jobs.run_next();
  shows.play_now();
  // A moment left over from prepare would pair this first frame with a time the user did not wait
  // for, and the schedule would be told of it.
  EXPECT_FALSE(shows.current()->moment);
  jobs.run_next();
  EXPECT_EQ(shell.made().size(), 1u);
  EXPECT_THAT(scripts_for("show-1"), ElementsAre("window.go && window.go()"));
  shows.show_event(1, "first_frame");
  EXPECT_TRUE(shows.current()->first_frame_ms);
  EXPECT_THAT(first_frames(), IsEmpty()) << "Play now has no moment of the schedule";
}

// Takes its values as a copy because it sorts them. An even count gives the mean of the middle
// two, so 10, 20, 30, 40 gives 25. The list must not be empty: with no values the index would wrap
// below zero.
double median_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

TEST_F(ShowsTest, TheGoLeadIsTheMedianGoToFirstFrameOfTheLastScheduledShows) {
  // One show of the schedule in a window made ahead, from prepare to its end; the ms from its
  // go to its first frame as its record has them.
  const auto scheduled_show = [this](double moment) {
    shows.prepare(moment);
    jobs.run_next();
    const std::uint64_t id = shows.current()->id;
    shows.play(moment);
    jobs.run_next();
    shows.show_event(id, "first_frame");
    // Read before show_done, after which there is no current record to ask.
    const double after_go = shows.current()->first_frame_ms->second;
    shows.show_done(id, nlohmann::json::object(), {});
    // Uses up the time-out of the show that has just ended. Left in the queue, it would be what
    // the next run_next runs, in place of making the next window.
    jobs.run_all();
    return after_go;
  };
  EXPECT_EQ(shows.go_lead(), kAssumedGoLead) << "before any show has measured it";
  std::vector<double> measured{scheduled_show(kMoment)};
  // The record holds milliseconds and go_lead gives seconds.
  EXPECT_DOUBLE_EQ(shows.go_lead(), measured[0] / 1000);

  // Play now does not count, made at once or in a window made ahead: it has no moment.
  shows.play_now();
  jobs.run_next();
  shows.show_event(shows.current()->id, "first_frame");
  shows.show_done(shows.current()->id, nlohmann::json::object(), {});
  jobs.run_all();
  shows.prepare(kMoment + 3600);
  jobs.run_next();
  shows.play_now();
  jobs.run_next();
  shows.show_event(shows.current()->id, "first_frame");
  shows.show_done(shows.current()->id, nlohmann::json::object(), {});
  jobs.run_all();
  EXPECT_DOUBLE_EQ(shows.go_lead(), measured[0] / 1000);

  // Runs until three more shows than kGoLeadShows have been measured, so the last three rounds
  // each push the oldest value out. A median over all shows would pass the early rounds and could
  // fail only there.
  for (int i = 1; i < static_cast<int>(kGoLeadShows) + 3; ++i) {
    measured.push_back(scheduled_show(kMoment + 3600.0 * (i + 1)));
    const auto kept =
        measured.size() > kGoLeadShows ? measured.end() - kGoLeadShows : measured.begin();
    // The braces hold two iterators, not two numbers, so they build the vector from that range.
    EXPECT_DOUBLE_EQ(shows.go_lead(), median_of({kept, measured.end()}) / 1000)
        << "after " << measured.size() << " shows";
  }
}

TEST_F(ShowsTest, TheGoToFirstFrameTimeEndsWhereTheReportArrivedNotAfterItsCpuSample) {
  shows.prepare(kMoment);
  jobs.run_next();
  shows.play(kMoment);
  jobs.run_next();
  const ShowInstant go_at = *shows.current()->go_at;
  std::optional<ShowInstant> sampled;
  // Runs while show_event handles the first frame. The time of the first sample is kept before the
  // 50 ms pause, so a frame time read only after sampling would be at least 50 ms too late and
  // fail the comparisons below.
  facts.on_cpu_sample([&sampled] {
    if (!sampled) sampled = ShowClock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a busy machine's slow /proc
  });
  shows.show_event(1, "first_frame");
  // Without a sample there is no upper bound, and the test would prove nothing.
  ASSERT_TRUE(sampled);
  const double until_sampled = std::chrono::duration<double, std::milli>(*sampled - go_at).count();
  EXPECT_LE(shows.current()->first_frame_ms->second, until_sampled);
  EXPECT_LE(shows.go_lead() * 1000, until_sampled);
}

TEST_F(ShowsTest, AShowThatExistsBlocksANewOne) {
  shows.play_now();
  shows.play_now();
  shows.prepare(kMoment);
  EXPECT_EQ(jobs.pending(), 1u);
  EXPECT_EQ(shows.current()->id, 1u);
  jobs.run_all();  // make, go, time-out
  shows.play_now();
  // Two requests were blocked in between, yet the next id is 2: a blocked request uses up no id.
  EXPECT_EQ(shows.current()->label, "show-2") << "ids are never reused";
}

TEST_F(ShowsTest, IsBusyFollowsTheStateTable) {
  EXPECT_FALSE(shows.is_busy());
  shows.prepare(kMoment);
  // Not busy even though the making is queued. A show made at once, at the end of this test, is
  // busy in the same state, before it has a window.
  EXPECT_FALSE(shows.is_busy());
  jobs.run_next();
  EXPECT_FALSE(shows.is_busy());
  shows.play(kMoment);
  EXPECT_TRUE(shows.is_busy());
  shows.end_show(1, nlohmann::json::object(), {});
  EXPECT_FALSE(shows.is_busy());
  shows.play_now();
  EXPECT_TRUE(shows.is_busy());
}

TEST_F(ShowsTest, APageThatNeverEndsIsClosedByTheTimeOut) {
  shows.play_now();
  jobs.run_next();  // make and go
  shows.show_event(1, "first_frame");
  jobs.run_next();  // the time-out
  EXPECT_THAT(sleeps(), ElementsAre(25.741));
  EXPECT_FALSE(shows.current());
  EXPECT_THAT(shell.destroyed(), ElementsAre("show-1"));
  ASSERT_EQ(ended().size(), 1u);
  // The text rounds the wait: 25.741 s is written as 26 s.
  EXPECT_EQ(ended()[0].events.back(), "no end from the page 26 s after the start: closed");

  const auto destroyed = shell.destroyed();
  // A page may still report after it was closed. The id no longer matches a current show, so
  // neither the late error text nor a second ended call gets through.
  shows.show_done(1, nlohmann::json::object(), {"late"});
  shows.show_event(1, "ready");
  EXPECT_EQ(shell.destroyed(), destroyed) << "show_done of an ended id does nothing";
  EXPECT_EQ(ended().size(), 1u);
  EXPECT_FALSE(shows.current());
}

TEST_F(ShowsTest, APageWhoseProcessEndsEndsItsShowAsAFailedOne) {
  // Playing, and made ahead while it waits: either way no record stays.
  for (const bool ahead : {false, true}) {
    if (ahead) {
      shows.prepare(kMoment);
    } else {
      shows.play_now();
    }
    jobs.run_next();  // made (and gone)
    const auto show = shows.current();
    ASSERT_TRUE(show);
    // The page is matched by its window's label, and a label of no current show leaves the record
    // as it is.
    shows.page_gone("show-99", "crashed");  // another window's page
    EXPECT_TRUE(shows.current());
    shows.page_gone(show->label, "crashed");
    EXPECT_FALSE(shows.current());
    EXPECT_FALSE(shows.is_busy());
    EXPECT_EQ(shell.destroyed().back(), show->label);
    ASSERT_FALSE(ended().empty());
    EXPECT_EQ(ended().back().events.back(), "the page's web process crashed: closed");
    EXPECT_EQ(log().back(),
              fmt::format("show {}: the page's web process crashed; the show is over", show->id));
    jobs.run_all();  // the time-out finds nothing
    // Had the time-out ended the show again or added to it, a further record or event would show
    // up; the last ended show is still this one.
    EXPECT_EQ(ended().back().id, show->id);
  }
}

// With a real sleep the time-out's worker would outlive a show that ended on time by 12 s.
TEST(ShowsTimeOut, ItsWorkerEndsWithTheShow) {
  ShowsFixture f(nullptr, /*real_sleep=*/true);
  f.shows_.play_now();
  f.jobs.run_next();  // make and go
  // The time-out job waits on its own thread while this one ends the show. show_done may come
  // before or after that wait begins, and the job must end early in both orders.
  auto time_out = std::async(std::launch::async, [&f] { f.jobs.run_next(); });
  f.shows_.show_done(1, nlohmann::json::object(), {});
  // 10 s is well under the time-out of 25.741 s, so a wait that cannot be cut short fails here.
  EXPECT_EQ(time_out.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // Lets the worker finish before the records are read and before the fixture it uses is
  // destroyed.
  time_out.wait();
  ASSERT_EQ(f.ended().size(), 1u);
  EXPECT_THAT(f.ended()[0].events, Not(Contains(HasSubstr("no end from the page"))));
}

TEST_F(ShowsTest, PageEventsOfAnotherIdChangeNothing) {
  shows.prepare(kMoment);
  jobs.run_next();
  shows.show_event(7, "ready");
  shows.show_event(7, "first_frame");
  shows.show_event(7, "stalled");
  shows.show_done(7, nlohmann::json::object(), {});
  const auto record = shows.current();
  ASSERT_TRUE(record);
  EXPECT_FALSE(record->page_ready);
  EXPECT_FALSE(record->first_frame_ms);
  EXPECT_THAT(record->events, IsEmpty());

  // The same event with the right id is noted under its own name, so the silence above came from
  // the id and not from the event.
  shows.show_event(1, "stalled");
  EXPECT_THAT(shows.current()->events, ElementsAre("stalled"));
}

TEST_F(ShowsTest, MuteReachesThePageOfTheCurrentShowAndOtherwiseTheNextUrl) {
  shows.set_muted(true);
  EXPECT_THAT(shell.evaluated(), IsEmpty()) << "no show, no script";

  shows.prepare(kMoment);
  jobs.run_next();
  shows.set_muted(true);
  shows.set_muted(false);
  EXPECT_THAT(scripts_for("show-1"), ElementsAre("window.setMuted && window.setMuted(true)",
                                                 "window.setMuted && window.setMuted(false)"));
  shows.end_show(1, nlohmann::json::object(), {});

  // The last set_muted said false, but a new URL takes its mute from the hook, which reads this
  // flag.
  muted = true;
  shows.play_now();
  jobs.run_next();
  EXPECT_EQ(shell.made().back().url, "index.html?id=2&selftest=0&ready=0&muted=1");
}

TEST_F(ShowsTest, MuteSwitchedWhileTheWindowIsMadeStillReachesThePage) {
  // The URL was built before the switch and says muted=0, and set_muted is not called. Only a
  // second look at the hook after the making can find the change and send the script.
  shell.on_make([this](const WebWindowSpec&) { muted = true; });
  shows.prepare(kMoment);
  jobs.run_next();
  EXPECT_EQ(shell.made()[0].url, "index.html?id=1&selftest=0&ready=1&muted=0");
  EXPECT_THAT(scripts_for("show-1"), ElementsAre("window.setMuted && window.setMuted(true)"));
}

TEST_F(ShowsTest, MakingOnTheMainThreadIsRefused) {
  // Jobs run on the thread that calls run_all, so naming this thread as the main one makes the job
  // find itself there.
  shell.set_main_thread(std::this_thread::get_id());
  shows.play_now();
  jobs.run_all();
  EXPECT_THAT(log(),
              ElementsAre("a show's window: refused on the main thread (it would freeze the app)"));
  EXPECT_THAT(shell.made(), IsEmpty());
  ASSERT_EQ(ended().size(), 1u);
  EXPECT_THAT(ended()[0].events,
              ElementsAre("cannot start: a show's window: refused on the main thread (it would "
                          "freeze the app)"));
}

// One way for the making to fail: script sets up the fake shell, and error is the text expected
// without the words that the log or the record puts in front.
struct FailureCase {
  const char* what;
  std::function<void(FakeShell&)> script;
  std::string error;
};

TEST_F(ShowsTest, FailuresEndTheShowWithTheirTexts) {
  const FailureCase cases[] = {
      {"no primary monitor", [](FakeShell& s) { s.set_primary(std::nullopt); },
       "no primary monitor"},
      {"the shell's own error",
       [](FakeShell& s) { s.fail_primary("primary monitor: the main loop has ended"); },
       "primary monitor: the main loop has ended"},
      {"build error", [](FakeShell& s) { s.fail_make("no display"); }, "window: no display"},
      {"click-through", [](FakeShell& s) { s.fail_click_through("no shape extension"); },
       "click-through: no shape extension"},
      {"no native handle", [](FakeShell& s) { s.fail_native_handle("not realized"); },
       "hwnd: not realized"},
  };
  for (const auto& c : cases) {
    for (const bool made_ahead : {true, false}) {
      // A fixture of its own for each pair, as the checks count ended shows and compare the whole
      // log. The one inherited from the test class is not used here.
      ShowsFixture f;
      c.script(f.shell);
      if (made_ahead)
        f.shows_.prepare(kMoment);
      else
        f.shows_.play_now();
      f.jobs.run_all();
      SCOPED_TRACE(std::string(c.what) + (made_ahead ? ", made ahead" : ", at once"));
      EXPECT_FALSE(f.shows_.current());
      EXPECT_THAT(f.shell.open_windows(), IsEmpty()) << "a failure leaves no window behind";
      ASSERT_EQ(f.ended().size(), 1u);
      // The same error goes to different places: the app log for a window made ahead, the show's
      // own events for one made at once. The other place stays empty.
      if (made_ahead) {
        EXPECT_THAT(f.log(),
                    ElementsAre("show: the window for the moment could not be made: " + c.error));
        EXPECT_THAT(f.ended()[0].events, IsEmpty());
      } else {
        EXPECT_THAT(f.log(), IsEmpty());
        EXPECT_THAT(f.ended()[0].events, ElementsAre("cannot start: " + c.error));
      }
    }
  }
}

TEST_F(ShowsTest, GoFailsWhenTheWindowMadeAheadIsGone) {
  shows.prepare(kMoment);
  jobs.run_next();
  // Done behind the back of Shows, whose record still says that the window is made. The loss comes
  // out only when the go looks for the window by its label.
  shell.destroy("show-1");  // e.g. the web process died with it
  shows.play(kMoment);
  jobs.run_all();
  ASSERT_EQ(ended().size(), 1u);
  EXPECT_THAT(ended()[0].events.back(), "cannot start: go: no window show-1");
}

TEST_F(ShowsTest, ShowStepFailuresAreNotedAndTheShowGoesOn) {
  shell.fail_show("BadMatch");
  shell.fail_watch("no root window");
  shows.play_now();
  jobs.run_next();
  const auto record = shows.current();
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->shown);
  // The two failed steps are noted in the order they were tried and the show line still follows:
  // neither placing nor watching is a condition for playing.
  EXPECT_THAT(record->events, ElementsAre("SetWindowPos: BadMatch", "SetWinEventHook failed",
                                          StartsWith("window shown in ")));
}

TEST_F(ShowsTest, ShellEventsPutTheShownWindowBackOverTheTaskbar) {
  shows.prepare(kMoment);
  jobs.run_next();
  EXPECT_FALSE(shell.fire_shell_event(3)) << "nothing is watched before the show is shown";

  shows.play(kMoment);
  jobs.run_next();
  const NativeWindow hwnd = shows.current()->hwnd;
  // This event is counted but leaves no put_back entry, because the facts answer that nothing had
  // to be moved. After the answer changes, event 6 is counted and entered: 2 events, 1 entry, and
  // the facts were asked both times.
  EXPECT_TRUE(shell.fire_shell_event(3));  // the taskbar did not rise
  facts.put_back_answers(true);
  EXPECT_TRUE(shell.fire_shell_event(6));
  const auto record = shows.current();
  EXPECT_EQ(record->shell_events, 2u);
  ASSERT_EQ(record->put_back.size(), 1u);
  EXPECT_EQ(record->put_back[0].second, 6u);
  EXPECT_THAT(facts.put_back_calls(), ElementsAre(hwnd, hwnd));

  shows.show_done(1, nlohmann::json::object(), {});
  EXPECT_FALSE(shell.fire_shell_event(3));
}

TEST_F(ShowsTest, AnEndsUnwatchBeforeTheNextShowStepLeavesTheNextShowWatched) {
  // From here on, work for the main thread waits until run_main, which lets two shows have steps
  // in the same queue.
  shell.queue_main(true);
  shows.play_now();
  jobs.run_next();
  shell.run_main();  // show 1 on the screen
  ASSERT_TRUE(shell.watching());
  shows.end_show(1, nlohmann::json::object(), {});  // its unwatch waits on the main thread
  jobs.run_all();                                   // show 1's time-out: nothing
  shows.play_now();
  jobs.run_next();  // show 2 goes; its show step waits behind the unwatch
  // Runs show 1's unwatch first and show 2's show step after it. The watch must be started in that
  // show step; started earlier, it would be removed by the older unwatch.
  shell.run_main();
  EXPECT_TRUE(shows.current()->shown);
  EXPECT_TRUE(shell.watching()) << "show 2 is watched";
  EXPECT_EQ(shell.watch_calls(), 2);
}

// Every step that hands work to a worker, with the system out of threads at that step: the
// show ends at once, leaves no window or watch behind, and the next Play now plays.
TEST_F(ShowsTest, AWorkerThatCannotStartEndsItsShowAndTheNextPlayNowPlays) {
  // The part after the colon is the system's own text for EAGAIN.
  const std::string no_thread = "a worker thread: Resource temporarily unavailable";
  struct Case {
    const char* step;
    std::function<void()> before;   // with workers
    std::function<void()> failing;  // the step whose worker cannot start
    std::string event;              // the ended show's last event, if any
    std::string line;               // the app log's last line, if any
  };
  const std::vector<Case> cases = {
      {"making a window ahead", [] {}, [&] { shows.prepare(kMoment); }, "",
       "show: the window for the moment could not be made: " + no_thread},
      {"making a window at once", [] {}, [&] { shows.play_now(); }, "cannot start: " + no_thread,
       ""},
      {"going at the moment",
       [&] {
         shows.prepare(kMoment);
         jobs.run_next();
       },
       [&] { shows.play(kMoment); }, "cannot start: " + no_thread, ""},
      {"Play now in a window made ahead",
       [&] {
         shows.prepare(kMoment);
         jobs.run_next();
       },
       [&] { shows.play_now(); }, "cannot start: " + no_thread, ""},
      {"the time-out of a show made at once", [&] { shows.play_now(); }, [&] { jobs.run_next(); },
       "cannot start: " + no_thread, ""},
      {"the time-out of a window made ahead",
       [&] {
         shows.prepare(kMoment);
         jobs.run_next();
         shows.play(kMoment);
       },
       [&] { jobs.run_next(); }, "cannot start: " + no_thread, ""},
      {"dropping a window made ahead",
       [&] {
         shows.prepare(kMoment);
         jobs.run_next();
       },
       [&] { shows.drop_prepared(); }, "", "show: the window made ahead is not needed, it goes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    // All cases share one fixture, so the ended shows pile up and each case is measured against
    // the count before it.
    const std::size_t ended_before = ended().size();
    c.before();
    // Stops new workers only. Jobs already queued still run, which lets the two time-out cases
    // reach the point where they ask for another worker.
    jobs.refuse(true);
    EXPECT_NO_THROW(c.failing()) << "nothing reaches the caller (the timer thread among them)";
    jobs.refuse(false);
    shell.run_main();

    EXPECT_FALSE(shows.current());
    EXPECT_FALSE(shows.is_busy());
    EXPECT_EQ(jobs.pending(), 0u);
    EXPECT_THAT(shell.open_windows(), IsEmpty());
    EXPECT_FALSE(shell.watching());
    EXPECT_EQ(ended().size(), ended_before + 1);
    // EXPECT does not stop the test, so the count is looked at again before the last element is
    // read.
    if (!c.event.empty() && ended().size() > ended_before) {
      EXPECT_EQ(ended().back().events.back(), c.event);
    }
    if (!c.line.empty()) {
      EXPECT_THAT(log(), ::testing::Contains(c.line));
    }

    // Playing once more shows that the failed step left no record behind that would block a new
    // show.
    shows.play_now();
    jobs.run_next();  // make and go
    const auto playing = shows.current();
    ASSERT_TRUE(playing);
    EXPECT_TRUE(playing->shown) << "Play now plays again";
    shows.end_show(playing->id, nlohmann::json::object(), {});
    jobs.run_all();  // its time-out: nothing
    shell.run_main();
  }
}

TEST(ShowsWithoutWorkers, AShowWhoseWorkerCannotStartBlocksNoLaterShow) {
  FakeShell shell;
  FakeFacts facts;
  // Only log and spawn are set, so the way through the failure has to manage with the other hooks
  // empty.
  ShowsHooks hooks;
  hooks.log = [](std::string) {};
  hooks.spawn = [](std::function<void()>) {
    throw std::system_error(EAGAIN, std::generic_category());
  };
  // Declared after the shell and the facts, and so destroyed before them.
  Shows shows(shell, facts, hooks);
  // spawn throws on this thread, inside the call. The error has to be caught there and the fresh
  // record removed again, or the prepare below would find a show in its way.
  shows.play_now();
  EXPECT_FALSE(shows.current());
  EXPECT_FALSE(shows.is_busy());
  shows.prepare(kMoment);
  EXPECT_FALSE(shows.current());
}

}  // namespace
}  // namespace skydrift::testing
