/*
 * Drives request_play_now against a Shows on fakes and checks what it touches: the line it hands
 * to the first hook, the call of the second hook, and the show it starts. Jobs are run by hand, so
 * a requested show has no window until run_next makes it.
 */
#include "show/play_now.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shows_fixture.hpp"

namespace skydrift::testing {
namespace {

using ::testing::ElementsAre;

TEST(RequestPlayNow, StartsAShowAndTellsTheSchedule) {
  ShowsFixture f;
  std::vector<std::string> lines;
  int played_now = 0;
  const PlayNowHooks hooks{[&](std::string line) { lines.push_back(std::move(line)); },
                           [&] { ++played_now; }};

  request_play_now(f.shows_, hooks, "panel");
  EXPECT_THAT(lines, ElementsAre("Play now (panel)"));
  EXPECT_EQ(played_now, 1);
  ASSERT_TRUE(f.shows_.current());
  EXPECT_FALSE(f.shows_.current()->made_ahead);

  request_play_now(f.shows_, hooks, "tray menu");
  EXPECT_THAT(lines,
              ElementsAre("Play now (panel)", "Play now (tray menu): a show is on, ignored"));
  EXPECT_EQ(played_now, 1) << "an ignored Play now does not reach the schedule";
  EXPECT_EQ(f.jobs.pending(), 1u) << "one window is made";
}

TEST(RequestPlayNow, UsesAWaitingWindowAndWorksWithoutADriver) {
  ShowsFixture f;
  f.shows_.prepare(1e9);
  f.jobs.run_next();
  std::vector<std::string> lines;
  // The second hook is left empty. Calling an empty std::function throws, so the request has to
  // pass over a hook that is not set.
  request_play_now(f.shows_, {[&](std::string line) { lines.push_back(std::move(line)); }, {}},
                   "tray menu");
  EXPECT_THAT(lines, ElementsAre("Play now (tray menu)"));
  f.jobs.run_next();
  EXPECT_EQ(f.shell.made().size(), 1u);
  EXPECT_TRUE(f.shows_.current()->shown);
}

}  // namespace
}  // namespace skydrift::testing
