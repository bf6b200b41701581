// The events handler against a real schedule driver (its timer thread not started): what is
// counted, written and told to the driver for each event, and in which order.
#include "modes/event_handler.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "modes/app_log.hpp"
#include "modes/event_counts.hpp"

namespace skydrift {
namespace {

using schedule::AwayFact;
using schedule::Driver;

// The hooks capture this, so a Harness must stay where it was built. The driver is declared last
// and so is released first, while the trail its log hooks write to still exists.
struct Harness {
  std::vector<std::string> trail;  // counts as "count: {}", then every log line, in order
  bool screensaver = false;
  std::vector<AwayFact> facts;
  bool icon_changes = false;
  int refreshes = 0;
  std::shared_ptr<Driver> driver;

  Harness() {
    schedule::Schedule model(true, schedule::ScheduleMode::hourly);
    // A clock that stands still and a zero local offset keep the schedule independent of the
    // machine and of the time the test runs.
    model.hooks.now = [] { return 1'800'000'000.0; };
    model.hooks.local_offset = [](double) { return 0.0; };
    model.hooks.log = [this](const std::string& line) { trail.push_back("driver: " + line); };
    schedule::DriverHooks hooks;
    // The model and the driver share one prefix, which lets the order checks tell their lines from
    // the handler's own.
    hooks.log = [this](const std::string& line) { trail.push_back("driver: " + line); };
    driver = Driver::create(std::move(model), 1, 0, hooks);
  }

  // The hooks read the harness's fields when they are called, so a test can change facts,
  // screensaver or icon_changes between events. Without a driver the driver hook itself stays
  // empty.
  EventHandlerHooks hooks(bool with_driver = true) {
    EventHandlerHooks h;
    if (with_driver) h.driver = [this] { return driver; };
    h.away_facts = [this] { return facts; };
    h.screensaver_running = [this] { return screensaver; };
    // The returned value tells the handler whether the icon changed; the counter shows that it
    // asked, whatever the answer.
    h.refresh_tray_icon = [this] {
      ++refreshes;
      return icon_changes;
    };
    h.log = [this](std::string line) { trail.push_back(std::move(line)); };
    h.count_event = [this](std::string_view name) {
      trail.push_back("count: " + std::string(name));
    };
    return h;
  }

  // Handles the event; returns the driver changes it caused.
  std::uint64_t handle(SystemEvent event) {
    // Clearing first drops the lines written by a test's own away() calls, so the trail holds just
    // what this event caused.
    trail.clear();
    // The generation is compared before and after, so earlier changes do not count: a driver at
    // generation 2 that ends at 3 gives 1.
    const auto before = driver->stats().generation;
    handle_system_event(event, hooks());
    return driver->stats().generation - before;
  }
};

struct Case {
  SystemEvent event;
  const char* away_before;  // a reason made away first, or nullptr
  const char* count;
  const char* line;
  const char* reason;  // the reason the driver is asked about afterwards
  bool away_after;
};

// Each case starts from a fresh harness, so no away reason leaks from one event to the next.
// Besides the order, it checks that an event moves the driver by exactly one generation, even
// screens_off when the screens are already away.
TEST(EventHandler, CountsThenWritesThenTellsTheDriver) {
  const Case cases[] = {
      {SystemEvent::sleep, nullptr, "sleep", "event: sleep (PBT_APMSUSPEND)", "sleep", true},
      {SystemEvent::wake, "sleep", "wake", "event: wake (PBT_APMRESUME*)", "sleep", false},
      {SystemEvent::screens_off, nullptr, "screens off",
       "event: the screens off (GUID_CONSOLE_DISPLAY_STATE 0)", "screens", true},
      {SystemEvent::screens_off, "screens", "screens off",
       "event: the screens off (GUID_CONSOLE_DISPLAY_STATE 0)", "screens", true},
      {SystemEvent::screens_on, "screens", "screens on",
       "event: the screens on (GUID_CONSOLE_DISPLAY_STATE 1/2)", "screens", false},
      {SystemEvent::lock, nullptr, "lock", "event: lock (WTS_SESSION_LOCK)", "lock", true},
      {SystemEvent::unlock, "lock", "unlock", "event: unlock (WTS_SESSION_UNLOCK)", "lock", false},
      {SystemEvent::session_away, nullptr, "session away",
       "event: the session left the screen (WTS_*_DISCONNECT)", "session", true},
      {SystemEvent::session_back, "session", "session back",
       "event: the session is on the screen again (WTS_*_CONNECT)", "session", false},
      {SystemEvent::clock_changed, nullptr, "clock changed",
       "event: the clock or the time zone changed (WM_TIMECHANGE)", "sleep", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(system_event_name(c.event)) + " " +
                 (c.away_before ? c.away_before : "-"));
    Harness h;
    // Made away directly on the driver, not through the handler, so the setup does not depend on
    // the code under test.
    if (c.away_before) h.driver->away(c.away_before);
    EXPECT_EQ(h.handle(c.event), 1u);
    // An assertion, because the next two checks index the trail and would read past its end.
    ASSERT_GE(h.trail.size(), 2u);
    EXPECT_EQ(h.trail[0], std::string("count: ") + c.count);
    EXPECT_EQ(h.trail[1], c.line);
    // From the third entry on, the lines must be the driver's, which proves that the count and the
    // event line came before the driver was told.
    for (std::size_t i = 2; i < h.trail.size(); ++i) EXPECT_EQ(h.trail[i].rfind("driver: ", 0), 0u);
    EXPECT_EQ(h.driver->is_away(c.reason), c.away_after);
  }
}

// A screens_on with no matching away reason leaves no count, line or generation step. Being away
// for another reason, here the lock, does not let it through and is not ended by it.
TEST(EventHandler, ScreensOnWhileNotAwayForThemIsDroppedWhole) {
  Harness h;
  h.driver->away("lock");
  EXPECT_EQ(h.handle(SystemEvent::screens_on), 0u);
  EXPECT_TRUE(h.trail.empty());
  EXPECT_TRUE(h.driver->is_away("lock"));
}

TEST(EventHandler, BackPassesTheAwayFactsToTheDriver) {
  Harness h;
  h.driver->away("lock");
  h.driver->away("sleep");
  // Only sleep and lock were made away. The false facts for session and screensaver show that
  // denying a reason that does not hold does no harm.
  h.facts = {{"lock", false}, {"session", false}, {"screensaver", false}};
  h.handle(SystemEvent::wake);
  EXPECT_FALSE(h.driver->is_away("sleep"));
  EXPECT_FALSE(h.driver->is_away("lock"));  // the facts say it is over

  // The second half reuses the harness, now with a fact that confirms the lock: ending one reason
  // must not end another that still holds.
  h.driver->away("lock");
  h.driver->away("screens");
  h.facts = {{"lock", true}};
  h.handle(SystemEvent::screens_on);
  EXPECT_FALSE(h.driver->is_away("screens"));
  EXPECT_TRUE(h.driver->is_away("lock"));  // still locked
}

// The four rows are every pairing of what the system reports with what the driver holds. When the
// two agree, nothing is counted, written or changed, so repeated checks stay silent.
TEST(EventHandler, ScreensaverCheckActsOnlyOnAChange) {
  struct Row {
    bool running;
    bool away_before;
    const char* count;  // nullptr: nothing at all
    const char* line;
    bool away_after;
  };
  const Row rows[] = {
      {true, false, "screensaver on", "event: the screensaver runs (SPI_GETSCREENSAVERRUNNING)",
       true},
      {true, true, nullptr, nullptr, true},
      {false, true, "screensaver off", "event: the screensaver is over", false},
      {false, false, nullptr, nullptr, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << "running " << r.running << " away " << r.away_before);
    Harness h;
    h.screensaver = r.running;
    if (r.away_before) h.driver->away("screensaver");
    const auto changes = h.handle(SystemEvent::screensaver_check);
    if (r.count == nullptr) {
      EXPECT_EQ(changes, 0u);
      EXPECT_TRUE(h.trail.empty());
    } else {
      EXPECT_EQ(changes, 1u);
      ASSERT_GE(h.trail.size(), 2u);
      EXPECT_EQ(h.trail[0], std::string("count: ") + r.count);
      EXPECT_EQ(h.trail[1], r.line);
    }
    EXPECT_EQ(h.driver->is_away("screensaver"), r.away_after);
  }
}

// The refresh has to run before the handler knows whether to count, so two events give two
// refreshes but one count. The driver's generation does not move, and no event line is written
// even when the icon changed.
TEST(EventHandler, LookChangeCountsOnlyWhenTheIconChanged) {
  Harness h;
  h.icon_changes = true;
  EXPECT_EQ(h.handle(SystemEvent::look_changed), 0u);
  EXPECT_EQ(h.trail, std::vector<std::string>{"count: look changed"});
  h.icon_changes = false;
  h.handle(SystemEvent::look_changed);
  EXPECT_TRUE(h.trail.empty());
  EXPECT_EQ(h.refreshes, 2);

  // Before the app handle is known there is no refresh to call.
  auto hooks = h.hooks();
  // Calling an empty std::function throws, so the handler has to test the hook first.
  hooks.refresh_tray_icon = nullptr;
  h.trail.clear();
  handle_system_event(SystemEvent::look_changed, hooks);
  EXPECT_TRUE(h.trail.empty());
}

TEST(EventHandler, WithoutADriverEveryEventIsDropped) {
  Harness h;
  // Both are set so that a screensaver check or a look change would leave a trace if it were
  // handled without a driver.
  h.screensaver = true;
  h.icon_changes = true;
  auto hooks = h.hooks(false);
  // The events are tried by number, so one numbered above 10 goes untried until this bound is
  // raised.
  for (int n = 0; n <= 10; ++n) {
    handle_system_event(static_cast<SystemEvent>(n), hooks);
  }
  hooks.driver = [] { return std::shared_ptr<Driver>(); };  // the slot not filled yet
  handle_system_event(SystemEvent::sleep, hooks);
  EXPECT_TRUE(h.trail.empty());
  // Not even the refresh was called, so the driver is looked up before the look change is acted
  // on.
  EXPECT_EQ(h.refreshes, 0);
  EXPECT_FALSE(h.driver->is_away("sleep"));
}

// With the log and count hooks empty, the made handler must fall back on the process-wide
// event_counts() and app_log().
TEST(EventHandler, TheMadeHandlerFeedsTheProcessRecordAndLog) {
  Harness h;
  auto hooks = h.hooks();
  hooks.log = nullptr;
  hooks.count_event = nullptr;
  // The record is shared by the whole process and other tests may have added to it, so the check
  // is on the increase, not the total.
  const auto before = event_counts().snapshot();
  const auto lock_before = before.contains("lock") ? before.at("lock") : 0u;
  auto handler = make_system_event_handler(hooks);
  handler(SystemEvent::lock);
  EXPECT_EQ(event_counts().snapshot().at("lock"), lock_before + 1);
  const auto lines = app_log().all_lines();
  ASSERT_FALSE(lines.empty());
  bool found = false;
  // Only the end of the line is compared, as the log puts text of its own before the message.
  for (const auto& line : lines) found = found || line.ends_with(" event: lock (WTS_SESSION_LOCK)");
  EXPECT_TRUE(found);
  EXPECT_TRUE(h.driver->is_away("lock"));
}

TEST(EventCounts, CountsByNameAndSummarisesInReportOrder) {
  // A local record that starts at zero, unlike the shared one in the test above.
  EventCounts counts;
  EXPECT_EQ(counts.summary(),
            "sleep 0, wake 0, screens off 0, screens on 0, lock 0, unlock 0, session away 0, "
            "session back 0, screensaver on 0, screensaver off 0, clock changed 0, look changed 0");
  counts.count_event("wake");
  counts.count_event("wake");
  counts.count_event("look changed");
  EXPECT_EQ(counts.snapshot().at("wake"), 2u);
  EXPECT_EQ(counts.summary(),
            "sleep 0, wake 2, screens off 0, screens on 0, lock 0, unlock 0, session away 0, "
            "session back 0, screensaver on 0, screensaver off 0, clock changed 0, look changed 1");
  // A source that is not watched has no count to report.
  counts.set_unwatched(
      {{"sleep", "session notices: no system bus"}, {"wake", "session notices: no system bus"}});
  // The reason takes the place of the number even for wake, which was counted twice, while look
  // changed keeps its 1.
  EXPECT_EQ(counts.summary(),
            "sleep not watched (session notices: no system bus), wake not watched (session "
            "notices: no system bus), screens off 0, screens on 0, lock 0, unlock 0, session away "
            "0, session back 0, screensaver on 0, screensaver off 0, clock changed 0, look changed "
            "1");
}

}  // namespace
}  // namespace skydrift
