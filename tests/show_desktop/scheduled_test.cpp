// A show of the schedule: an hourly moment placed a few seconds ahead on the app's clock; the
// driver has the window made 3 s before it, plays it at the moment, and the app log tells.
#include <fmt/format.h>

#include <regex>
#include <skydrift/schedule/driver.hpp>
#include <skydrift/schedule/schedule.hpp>

#include "e2e.hpp"
#include "modes/app_log.hpp"
#include "x_looks.hpp"

namespace skydrift::show_e2e {
namespace {

// Shifts the app's clock so that the next o'clock comes `lead` seconds from now.
double place_oclock_ahead(AppHarness& h, double lead) {
  const double real = schedule::wall_clock();
  const double oclock = schedule::next_oclock(real + 3600, schedule::system_local_offset(real));
  h.set_clock_shift(oclock - lead - real);
  return oclock;
}

TEST_F(ShowDesktop, AScheduledShowHasItsWindowMadeAheadAndLogsItsLines) {
  AppHarness& h = harness();
  XLook x;
  ASSERT_TRUE(x.ok());
  const std::size_t log_from = log_messages().size();
  const double moment = place_oclock_ahead(h, 8);
  const std::size_t mark = h.mark();
  auto driver = h.make_hourly_driver();
  ASSERT_TRUE(driver->next_moment().has_value());
  EXPECT_DOUBLE_EQ(*driver->next_moment(), moment);

  // Made ahead: the show begins 3 s before the moment, hidden.
  std::optional<Show> ahead;
  ASSERT_TRUE(eventually([&] {
    ahead = h.shows().current();
    return ahead.has_value();
  }));
  const double begun_at = h.now();
  EXPECT_TRUE(ahead->made_ahead);
  EXPECT_FALSE(ahead->go_at.has_value());
  ASSERT_TRUE(ahead->moment.has_value());
  EXPECT_DOUBLE_EQ(*ahead->moment, moment);
  EXPECT_GT(moment - begun_at, 0.0) << "made after its moment";
  EXPECT_LE(moment - begun_at, 3.2) << "made earlier than 3 s ahead";

  // Hidden while it waits: the window is there, unmapped, until the moment.
  bool looked = false;
  eventually([&] {
    auto now = h.shows().current();
    if (!now || now->go_at || h.now() >= moment - 0.3) return true;
    if (!now->window_made || now->hwnd == 0) return false;
    auto facts = x.facts(now->hwnd);
    EXPECT_TRUE(facts.has_value());
    if (facts) {
      EXPECT_FALSE(facts->viewable) << "the window made ahead shows before the moment";
    }
    looked = true;
    return true;
  });
  EXPECT_TRUE(looked) << "the window made ahead was not made before its moment";

  const auto ready = h.wait_for_show_event(mark, ahead->id, "ready");
  if (!ready) {
    (void)h.media_time(ahead->label);
    ADD_FAILURE() << "the page made ahead never said ready; its video: " << h.last_probe().dump();
  }
  const auto first = h.wait_for_show_event(mark, ahead->id, "first_frame", kShowPatience);
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(h.wait_for_show_done(mark, ahead->id).has_value())
      << "no show_done; the page's video last: " << h.last_probe().dump();
  ASSERT_TRUE(h.wait_no_show());
  driver->stop();
  EXPECT_TRUE(driver->wait_ended(10s));
  h.set_clock_shift(0);

  const auto ended = h.ended_show(ahead->id);
  ASSERT_TRUE(ended.has_value());
  EXPECT_TRUE(ended->made_ahead);
  EXPECT_TRUE(ended->page_ready);
  ASSERT_TRUE(ended->first_frame_wall.has_value());
  // The app goes ahead of the moment by its measured go-to-frame time, so that the frame lands
  // on the moment: a little before it is on time.
  EXPECT_GT(*ended->first_frame_wall, moment - schedule::kLongestLead);

  // The lines, in the log since the test began.
  const auto messages = log_messages();
  const std::regex show_line(R"(show: hourly, \d\d:00 \(\d+\.\d{3} s after its moment\))");
  const std::regex first_line(R"(first frame: [+-]\d+ ms from the moment of the schedule)");
  int shows = 0;
  int firsts = 0;
  for (std::size_t i = std::min(log_from, messages.size()); i < messages.size(); ++i) {
    if (std::regex_match(messages[i], show_line)) ++shows;
    if (std::regex_match(messages[i], first_line)) ++firsts;
    EXPECT_NE(messages[i], "show: no window made ahead (made now)");
  }
  std::string listed;
  for (std::size_t i = std::min(log_from, messages.size()); i < messages.size(); ++i) {
    listed += "\n  " + messages[i];
  }
  EXPECT_EQ(shows, 1) << listed;
  EXPECT_EQ(firsts, 1) << listed;
}

}  // namespace
}  // namespace skydrift::show_e2e
