// The panel window's life on the fake shell: opening, the handshake, hiding, destroying, and
// every late or stray answer.
#include "panel/panel_window.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "panel_fixture.hpp"

namespace skydrift {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::PanelFixture;

// Runs the panel window against a fake shell, fake system facts, a clock moved by hand and a job
// queue the test empties itself. An open queues a job that makes the window; the page's hello is
// answered with a render script, and its ready maps the window. A hide unmaps it and queues a
// fallback, and then that fallback or the page's bye destroys it. Labels carry the number of the
// open, so panel-2 answers with ready(2). The tests hold the panel's mutex only in a closing part
// or a block of its own, so no window call runs under it.
std::vector<std::string> labels_made(const testing::FakeShell& shell) {
  std::vector<std::string> labels;
  for (const auto& spec : shell.made()) labels.push_back(spec.label);
  return labels;
}

TEST(PanelWindow, AClickMakesAHiddenWindowThatShowsOnlyAfterTheHandshake) {
  PanelFixture f;
  // Both facts are set before the open because they end up in its results: the gap moves the
  // panel, and a single process makes the record cold, where the test with two processes expects a
  // warm one.
  f.facts.set_gap({12, "Linux"});
  f.facts.set_processes({1});
  f.window.open_panel(Rect{1000, 1048, 24, 24}, "click", 4242);
  ASSERT_EQ(f.jobs.pending(), 1u) << "the window is made on a worker";
  EXPECT_TRUE(f.shell.made().empty());
  f.jobs.run_all();

  ASSERT_EQ(f.shell.made().size(), 1u);
  const WebWindowSpec spec = f.shell.made()[0];
  EXPECT_EQ(spec.label, "panel-1");
  EXPECT_EQ(spec.url, "panel.html");
  EXPECT_EQ(spec.title, "Skydrift");
  EXPECT_EQ(spec.width, 344);
  EXPECT_EQ(spec.height, 506);
  EXPECT_EQ(spec.background_rgba, kPanelLightRgba);
  EXPECT_TRUE(spec.hidden);
  EXPECT_TRUE(spec.frameless);
  EXPECT_TRUE(spec.skip_taskbar);
  EXPECT_THAT(f.shell.mapped(), IsEmpty());

  // The page names itself by its label and hands over its fonts, which are kept in the panel's
  // state. The answer ends in the open's number, here 1, which the page gives back in ready.
  f.window.hello("panel-1", {{"Segoe UI", false}});
  const auto scripts = f.scripts_for("panel-1");
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_THAT(scripts[0], ::testing::StartsWith("window.render({"));
  EXPECT_THAT(scripts[0], ::testing::EndsWith("}, 1)"));
  EXPECT_THAT(f.shell.mapped(), IsEmpty()) << "still hidden until the page is ready";

  // The clock stood still while the job ran, so made_ms is 0; this step alone gives ready_ms its
  // 120.
  f.advance(120ms);
  f.window.ready(1);
  EXPECT_THAT(f.shell.mapped(), ElementsAre("panel-1"));
  // The icon spans 1000 to 1024, so its middle is 1012, and half of the width of 344 puts the left
  // side at 840. The bottom stays 12 px above 1040, so the top is at 1040 - 12 - 506 = 522.
  const Rect place{1012 - 172, 1040 - 12 - 506, 344, 506};
  const auto rects = f.facts.client_rects_set();
  ASSERT_EQ(rects.size(), 2u) << "placed twice, as the system may adjust the first";
  EXPECT_EQ(rects[0].second, place);
  EXPECT_EQ(rects[1].second, place);
  EXPECT_TRUE(f.facts.mouse_hook_installed());
  EXPECT_EQ(f.scripts_for("panel-1").back(), "window.painted && window.painted(1)");
  EXPECT_THAT(f.facts.brought_to_front(), IsEmpty()) << "the wait for the focus is a worker's";
  ASSERT_EQ(f.jobs.pending(), 1u);
  // Taking the focus is a second job, queued by ready; without this run the record's focus_taken
  // could not be checked.
  f.jobs.run_all();
  EXPECT_EQ(f.facts.brought_to_front().size(), 1u);
  EXPECT_THAT(f.facts.front_times(), ElementsAre(4242u)) << "with the click's own time";

  std::lock_guard lock(f.panel.mutex);
  EXPECT_TRUE(f.panel.shown);
  EXPECT_EQ(f.panel.rect, place);
  EXPECT_EQ(f.panel.fonts, nlohmann::json({{"Segoe UI", false}}));
  EXPECT_THAT(f.panel.last_place, HasSubstr("gap 12 px (Linux); panel 344x506 px at (840, 522)"));
  ASSERT_EQ(f.panel.records.size(), 1u);
  const OpenRecord& record = f.panel.records[0];
  EXPECT_EQ(record.seq, 1u);
  EXPECT_EQ(record.source, "click");
  EXPECT_TRUE(record.cold);
  EXPECT_EQ(record.made_ms, 0.0);
  EXPECT_EQ(record.ready_ms, 120.0);
  EXPECT_TRUE(record.focus_taken);
  // The page has been asked to report its painting but has not called painted yet, so the time
  // stays empty instead of zero.
  EXPECT_FALSE(record.painted_ms);
}

// A refused focus does not undo the open: at(0) would throw if no record had been written.
TEST(PanelWindow, AFocusTheSystemRefusesIsRecordedAsNotTaken) {
  PanelFixture f;
  f.facts.set_focus_granted(false);
  f.open_to_shown();
  std::lock_guard lock(f.panel.mutex);
  EXPECT_FALSE(f.panel.records.at(0).focus_taken);
}

// The background colour is part of the window's spec, so the theme must be set before the open.
// Two processes stand against the one of the cold open in the first test.
TEST(PanelWindow, TheThemeGivesTheDarkBackgroundAndAWarmEngineIsNotCold) {
  PanelFixture f;
  f.facts.set_dark(true);
  f.facts.set_processes({1, 2});
  f.open_to_shown();
  EXPECT_EQ(f.shell.made().at(0).background_rgba, kPanelDarkRgba);
  std::lock_guard lock(f.panel.mutex);
  EXPECT_FALSE(f.panel.records.at(0).cold);
}

TEST(PanelWindow, ASecondClickHidesAndAClickWithin300MsOfAHideIsIgnored) {
  PanelFixture f;
  f.open_to_shown();
  f.advance(1s);
  f.window.open_panel(Rect{1000, 1048, 24, 24}, "click");
  // No job has run since the click, so the unmapping happens within open_panel itself; only the
  // destroying is left to a worker.
  EXPECT_THAT(f.shell.unmapped(), ElementsAre("panel-1"));
  EXPECT_FALSE(f.facts.mouse_hook_installed());
  EXPECT_EQ(f.scripts_for("panel-1").back(), "window.commit && window.commit(true)");

  f.advance(299ms);
  f.window.open_panel(Rect{1000, 1048, 24, 24}, "click");  // the click that took the focus
  f.jobs.run_all();                                        // the 1.5 s fallback destroys panel-1
  EXPECT_THAT(labels_made(f.shell), ElementsAre("panel-1"));
  EXPECT_THAT(f.actions(), ElementsAre("sleep 1.500000"));
  EXPECT_THAT(f.shell.destroyed(), ElementsAre("panel-1"));

  // The limit is exclusive: a click 299 ms after the hide is dropped, and the one at 300 ms opens.
  // The dropped click used up no number, so the new window is panel-2.
  f.advance(1ms);
  f.window.open_panel(Rect{1000, 1048, 24, 24}, "click");
  f.jobs.run_all();
  EXPECT_THAT(labels_made(f.shell), ElementsAre("panel-1", "panel-2"));
}

// An open that never gets its ready must not block the panel for good. At 7999 ms both a click and
// a second launch are still turned away; at 8000 ms the next click replaces the stuck open.
TEST(PanelWindow, AnOpenStuckForLessThan8SecondsBlocksTheNextAndAfterwardsItsWindowGoes) {
  PanelFixture f;
  f.window.open_panel(Rect{1000, 1048, 24, 24}, "click");
  f.jobs.run_all();
  f.advance(7999ms);
  f.window.open_panel(Rect{1000, 1048, 24, 24}, "click");
  f.window.open_panel(std::nullopt, "second launch");
  f.jobs.run_all();
  EXPECT_THAT(labels_made(f.shell), ElementsAre("panel-1"));

  f.advance(1ms);
  f.window.open_panel(Rect{1000, 1048, 24, 24}, "click");
  // Checked before the jobs run: the stuck window is destroyed in the call itself, ahead of the
  // making of its successor.
  EXPECT_THAT(f.shell.destroyed(), ElementsAre("panel-1"));
  f.jobs.run_all();
  EXPECT_THAT(labels_made(f.shell), ElementsAre("panel-1", "panel-2"));
}

// Only a click toggles. These two sources leave a shown panel mapped and ask for the front again,
// which makes two requests with the one from the opening.
TEST(PanelWindow, ASecondLaunchOrTheFirstRunBringsAShownPanelToTheFront) {
  for (const std::string source : {"second launch", "first run"}) {
    PanelFixture f;
    f.open_to_shown();
    f.window.open_panel(std::nullopt, source);
    f.jobs.run_all();
    EXPECT_EQ(f.facts.brought_to_front().size(), 2u) << source;
    EXPECT_EQ(f.facts.front_times().back(), 0u) << source << ": no user action to name";
    EXPECT_THAT(labels_made(f.shell), ElementsAre("panel-1")) << source;
    EXPECT_THAT(f.shell.unmapped(), IsEmpty()) << source;
  }
}

// The 300 ms pause after a hide holds for clicks alone, since only a click can be the same one
// that took the focus from the panel.
TEST(PanelWindow, ASecondLaunchOrTheFirstRunOpensAHiddenPanelAtOnce) {
  for (const std::string source : {"second launch", "first run"}) {
    PanelFixture f;
    f.open_to_shown();
    f.window.hide_panel();
    f.advance(10ms);  // well within the 300 ms that hold back a click
    f.window.open_panel(std::nullopt, source);
    f.jobs.run_all();
    EXPECT_THAT(labels_made(f.shell), ElementsAre("panel-1", "panel-2")) << source;
    f.window.hello("panel-2", nullptr);
    f.window.ready(2);
    std::lock_guard lock(f.panel.mutex);
    EXPECT_TRUE(f.panel.shown) << source;
    EXPECT_EQ(f.panel.records.back().source, source);
  }
}

// Messages of a replaced open are told apart by what they carry: hello by the window's label,
// ready by the number. After 9 s the first open is past its 8 s, so panel-2 is the current one and
// panel-1 may change neither the fonts nor the shown flag.
TEST(PanelWindow, AnEarlierOpensHelloAndReadyChangeNothing) {
  PanelFixture f;
  f.window.open_panel(Rect{1000, 1048, 24, 24}, "click");
  f.jobs.run_all();
  f.advance(9s);
  f.window.open_panel(Rect{1000, 1048, 24, 24}, "click");
  f.jobs.run_all();
  f.window.hello("panel-1", {{"late", true}});  // a late page of the stuck open
  f.window.ready(1);
  EXPECT_THAT(f.scripts_for("panel-1"), IsEmpty());
  EXPECT_THAT(f.shell.mapped(), IsEmpty());
  {
    std::lock_guard lock(f.panel.mutex);
    EXPECT_FALSE(f.panel.shown);
    EXPECT_TRUE(f.panel.fonts.is_null());
  }
  f.window.hello("panel-2", nullptr);
  EXPECT_THAT(f.scripts_for("panel-2").at(0), ::testing::EndsWith(", 2)"));
  f.window.ready(2);
  // A second mapping would show as another entry in the list below, which must hold exactly one.
  f.window.ready(2);  // a repeat finds no open in progress
  EXPECT_THAT(f.shell.mapped(), ElementsAre("panel-2"));
}

// The history keeps the newest 12 records. Opens 1 to 13 leave 2 to 13, so the numbers run on and
// are not given anew when a record is dropped.
TEST(PanelWindow, TheThirteenthOpenDropsTheFirstRecord) {
  PanelFixture f;
  for (int i = 0; i < 13; ++i) {
    f.open_to_shown();
    f.window.hide_panel();
    // Steps past the 300 ms after the hide, in which a click would be ignored and the loop would
    // make fewer than 13 records.
    f.advance(1s);
  }
  std::lock_guard lock(f.panel.mutex);
  ASSERT_EQ(f.panel.records.size(), 12u);
  EXPECT_EQ(f.panel.records.front().seq, 2u);
  EXPECT_EQ(f.panel.records.back().seq, 13u);
}

// The layout and the time are handled apart: a number without a record still stores its layout,
// but must not touch the time of record 1. The later call's layout replaces the earlier one, so
// dpr can be read at the end.
TEST(PanelWindow, PaintedTimesTheNewestRecordOfItsSeqAndKeepsTheLayout) {
  PanelFixture f;
  f.open_to_shown();
  f.advance(40ms);
  f.window.painted(7, {{"css", "344x506"}});  // no such record: only the layout is kept
  f.window.painted(1, {{"css", "344x506"}, {"dpr", 1}});
  std::lock_guard lock(f.panel.mutex);
  EXPECT_EQ(f.panel.records.at(0).painted_ms, 40.0);
  EXPECT_EQ(f.panel.layout["dpr"], 1);
}

// Both ways to destroy the hidden window, the fallback and the page's bye, are tried while a
// show's window is in the making. Each must only leave the label behind, and window_making_over
// then does the destroying once, so the fixture counts one window gone and not two.
TEST(PanelWindow, ADestroyWaitsWhileAShowWindowIsBeingMade) {
  PanelFixture f;
  f.open_to_shown();
  f.show_window_being_made = true;
  f.window.hide_panel();
  f.jobs.run_all();  // the fallback
  f.window.bye("panel-1");
  EXPECT_THAT(f.shell.destroyed(), IsEmpty());
  {
    std::lock_guard lock(f.panel.mutex);
    EXPECT_EQ(f.panel.deferred_label, "panel-1");
  }
  f.show_window_being_made = false;
  f.window.window_making_over();
  EXPECT_THAT(f.shell.destroyed(), ElementsAre("panel-1"));
  EXPECT_EQ(f.gone.load(), 1);
  std::lock_guard lock(f.panel.mutex);
  // Both labels must be cleared: a deferred one left over would be destroyed again the next time a
  // window's making ends.
  EXPECT_FALSE(f.panel.deferred_label);
  EXPECT_FALSE(f.panel.label);
}

// The fallback is still queued when bye has already done the work. It must find no window to
// destroy, or the window would be counted as gone twice.
TEST(PanelWindow, ByeDestroysTheWindowAndTheFallbackFindsNothing) {
  PanelFixture f;
  f.open_to_shown();
  f.window.hide_panel();
  f.window.bye("panel-1");
  f.jobs.run_all();
  EXPECT_THAT(f.shell.destroyed(), ElementsAre("panel-1"));
  EXPECT_EQ(f.gone.load(), 1);
}

// The panel is hidden first, because a shown one would refuse any bye and the wrong labels would
// prove nothing. They fail for different reasons: show-1 exists but is no panel, panel-2 is well
// formed but has no window, and the rest lack a number, have a leading zero, a trailing letter or
// a capital.
TEST(PanelWindow, ByeEndsOnlyAPanelWindowOfThePanelsOwn) {
  PanelFixture f;
  WebWindowSpec show;
  show.label = "show-1";
  ASSERT_TRUE(f.shell.make_window(show));
  f.open_to_shown();
  f.window.hide_panel();
  // Any page may send it; only a panel page's own window goes.
  for (const char* label : {"show-1", "panel-2", "panel-", "panel-01", "panel-1x", "Panel-1"}) {
    f.window.bye(label);
  }
  EXPECT_THAT(f.shell.destroyed(), IsEmpty());
  EXPECT_TRUE(f.shell.has_window("show-1"));
  f.window.bye("panel-1");
  EXPECT_THAT(f.shell.destroyed(), ElementsAre("panel-1"));
}

// The end of the page's process counts neither as a hide nor as an open in progress, so neither
// the 300 ms nor the 8 s holds back the next click. The clock is never moved here, which would
// make either wait show.
TEST(PanelWindow, APanelWhosePageProcessEndsGoesAndTheNextClickOpensAnew) {
  PanelFixture f;
  f.open_to_shown();
  f.window.page_gone("panel-1", "crashed");
  EXPECT_THAT(f.shell.destroyed(), ElementsAre("panel-1"));
  EXPECT_FALSE(f.facts.mouse_hook_installed());
  EXPECT_THAT(f.log(), ElementsAre("panel: the page's web process crashed; its window goes"));
  {
    std::lock_guard lock(f.panel.mutex);
    EXPECT_FALSE(f.panel.shown);
    EXPECT_FALSE(f.panel.label);
  }
  // Opening: its page dies before it is ready; the next click waits for nothing.
  f.window.open_panel(Rect{1000, 1048, 24, 24}, "click");
  f.jobs.run_all();
  // Drops the open that was waiting for its ready; otherwise the click that follows at the same
  // instant would be turned away.
  f.window.page_gone("panel-2", "crashed");
  f.window.open_panel(Rect{1000, 1048, 24, 24}, "click");
  f.jobs.run_all();
  EXPECT_EQ(f.shell.made().back().label, "panel-3");
  EXPECT_THAT(f.shell.destroyed(), ElementsAre("panel-1", "panel-2"));
}

// Only a hidden panel may be destroyed by these two ways. The direct call does what a fallback
// left over from an earlier hide would do.
TEST(PanelWindow, AShownPanelIsNotDestroyedByAStrayByeOrFallback) {
  PanelFixture f;
  f.open_to_shown();
  f.window.bye("panel-1");
  f.window.destroy_panel_window("panel-1");
  EXPECT_THAT(f.shell.destroyed(), IsEmpty());
  std::lock_guard lock(f.panel.mutex);
  EXPECT_TRUE(f.panel.shown);
}

// Walks through the calls that need both the panel's state and something outside it: the render,
// an action for the driver, the hide and the fallback's destroy. The fixture notes under which
// lock each question was asked; the driver's must come without the panel's lock, the shows' with
// it.
TEST(PanelWindow, TheLockOrderIsPanelThenShowsAndNeverTheDriverUnderPanel) {
  PanelFixture f;
  f.pomodoro = schedule::PomodoroView{};
  f.open_to_shown();
  f.window.push_panel_state();
  (void)f.window.action("start");
  f.window.hide_panel();
  f.jobs.run_all();
  // Both flags would also stay false if nothing had been asked, so the destroyed window below is
  // needed to give the second one its meaning.
  EXPECT_FALSE(f.driver_asked_under_panel_lock.load());
  EXPECT_FALSE(f.shows_asked_outside_panel_lock.load());
  EXPECT_THAT(f.shell.destroyed(), ElementsAre("panel-1")) << "the Shows question was asked";
}

// A failed making clears the open at once. The number is spent all the same, so the window after
// the failed panel-1 is panel-2.
TEST(PanelWindow, AWindowThatCannotBeMadeWritesItsLineAndTheNextClickStartsAfresh) {
  PanelFixture f;
  f.shell.fail_make("the web engine is gone");
  f.window.open_panel(Rect{1000, 1048, 24, 24}, "click");
  f.jobs.run_all();
  EXPECT_THAT(f.log(), ElementsAre("panel: the panel's window: the web engine is gone"));
  f.shell.fail_make(std::nullopt);
  f.window.open_panel(Rect{1000, 1048, 24, 24}, "click");  // no 8 s wait: the open was dropped
  f.jobs.run_all();
  EXPECT_EQ(f.shell.made().back().label, "panel-2");
}

TEST(PanelWindow, MakingOnTheMainThreadIsRefused) {
  PanelFixture f;
  // The job queue runs its jobs on the calling thread, so naming this thread the main one makes
  // the worker's own check fail.
  f.shell.set_main_thread(std::this_thread::get_id());
  f.window.open_panel(std::nullopt, "first run");
  f.jobs.run_all();  // the worker runs here, on the "main thread"
  EXPECT_TRUE(f.shell.made().empty());
  const std::string refusal =
      "the panel's window: refused on the main thread (it would freeze the app)";
  // The refusal is logged twice: bare where it is refused, then with the "panel: " prefix where
  // the failed open is reported.
  EXPECT_THAT(f.log(), ElementsAre(refusal, "panel: " + refusal));
  std::lock_guard lock(f.panel.mutex);
  EXPECT_FALSE(f.panel.open);
}

// The right side is exclusive: for a panel at x 840 and 344 wide, 1183 is inside and 1184 outside.
// Main-thread tasks are held until run_main, which returns how many it ran, so 0 means that the
// presses inside queued nothing.
TEST(PanelWindow, APressOutsideHidesOnTheMainThreadAndOneInsideDoesNot) {
  PanelFixture f;
  f.shell.queue_main(true);
  f.open_to_shown();
  const Rect r = *f.panel.rect;
  ASSERT_TRUE(f.facts.press_at({r.x + 10, r.y + 10}));
  ASSERT_TRUE(f.facts.press_at({r.x + static_cast<std::int32_t>(r.width) - 1, r.y}));
  EXPECT_EQ(f.shell.run_main(), 0u);
  ASSERT_TRUE(f.facts.press_at({r.x + static_cast<std::int32_t>(r.width), r.y}));
  EXPECT_TRUE(f.panel.shown) << "hidden on the main thread only";
  EXPECT_EQ(f.shell.run_main(), 1u);
  EXPECT_THAT(f.shell.unmapped(), ElementsAre("panel-1"));
}

// The hit test must use the place the panel was given, not the rectangle read back. The press at
// (1012, 633) lies outside the misread 344x506 at (0, 0) but on the real panel at (840, 522); (10,
// 10) is the reverse and must hide it.
TEST(PanelWindow, APressOnThePanelIsInsideEvenIfItsPlaceWasReadWhileTheSystemPlacedIt) {
  PanelFixture f;
  f.shell.queue_main(true);
  f.facts.report_once(Rect{0, 0, 344, 506});  // read as the window manager framed it
  f.open_to_shown();
  const Rect place{1012 - 172, 1040 - 12 - 506, 344, 506};
  ASSERT_TRUE(f.facts.press_at({place.x + 172, place.y + 111}));  // "Every hour"
  EXPECT_EQ(f.shell.run_main(), 0u) << "a press on the panel hid it";
  ASSERT_TRUE(f.facts.press_at({10, 10}));
  EXPECT_EQ(f.shell.run_main(), 1u);
  EXPECT_THAT(f.shell.unmapped(), ElementsAre("panel-1"));
}

// The label decides: a show's window or a panel that is not the current one may lose the focus
// without effect.
TEST(PanelWindow, TheFocusLossOfTheCurrentPanelHidesIt) {
  PanelFixture f;
  f.open_to_shown();
  f.window.focus_lost("show-3");
  f.window.focus_lost("panel-9");
  EXPECT_THAT(f.shell.unmapped(), IsEmpty());
  f.window.focus_lost("panel-1");
  EXPECT_THAT(f.shell.unmapped(), ElementsAre("panel-1"));
}

TEST(PanelWindow, ActionsReachTheirTargetsAndAnswerTheState) {
  PanelFixture f;
  f.open_to_shown();
  // Each name answers with the state, known or not. Names are case-sensitive, so "Close" leaves
  // the panel shown, and "about" leaves no entry among the actions below.
  for (const std::string name : {"start", "pause", "resume", "reset", "about", "Close"}) {
    EXPECT_EQ(f.window.action(name)["version"], "1.0.0");
  }
  EXPECT_TRUE(f.panel.shown);
  // Play hides the panel before the show; the later close then finds nothing shown, so the
  // unmapping is listed once.
  f.window.action("play");
  EXPECT_FALSE(f.panel.shown);
  f.window.action("close");  // already hidden
  f.window.action("quit");
  EXPECT_THAT(f.actions(), ElementsAre("driver start", "driver pause", "driver resume",
                                       "driver reset", "play now", "exit 0"));
  EXPECT_THAT(f.shell.unmapped(), ElementsAre("panel-1"));
}

// The push is tried with no window, with one still opening, and with a shown one. Its script tests
// window.render before calling it, unlike the answer to hello, which calls it outright.
TEST(PanelWindow, PushRendersOnlyAShownPanel) {
  PanelFixture f;
  f.window.push_panel_state();
  f.window.open_panel(std::nullopt, "first run");
  f.jobs.run_all();
  f.window.push_panel_state();
  EXPECT_THAT(f.scripts_for("panel-1"), IsEmpty());
  f.window.hello("panel-1", nullptr);
  f.window.ready(1);
  f.window.push_panel_state();
  EXPECT_THAT(f.scripts_for("panel-1").back(),
              ::testing::StartsWith("window.render && window.render({"));
}

TEST(PanelWindow, WithoutAnIconTheTrayAreaOrThePrimaryMonitorDecides) {
  PanelFixture f;
  const Monitor left{"left", {0, 0, 1920, 1080}, 1.0, {0, 0, 1920, 1040}};
  const Monitor right{"right", {1920, 0, 1280, 1024}, 1.0, {1920, 0, 1280, 984}};
  f.shell.set_monitors({left, right});
  f.shell.set_primary(left);
  f.facts.set_tray_area(Rect{3000, 990, 100, 30});
  f.open_to_shown(std::nullopt, "second launch");
  // The tray area ends at x 3100, on the right monitor. Centred there the panel would start at
  // 2928 and run past the side at 3200, so it is moved back to 2856.
  EXPECT_EQ(f.facts.client_rects_set().back().second,
            (Rect{1920 + 1280 - 344, 984 - 506, 344, 506}));
  // Without this hide the second launch would only bring the shown panel to the front and never
  // place it anew.
  f.window.hide_panel();
  f.advance(1s);
  f.facts.set_tray_area(std::nullopt);
  f.open_to_shown(std::nullopt, "second launch");
  EXPECT_EQ(f.facts.client_rects_set().back().second, (Rect{1920 - 344, 1040 - 506, 344, 506}));
}

// The place is worked out at ready, so the window exists by then but is never mapped. The open
// must still be cleared, or it would block the next click for 8 s, and it leaves no record.
TEST(PanelWindow, NoMonitorEndsTheOpenUnshown) {
  PanelFixture f;
  f.shell.set_primary(std::nullopt);
  f.open_to_shown();
  EXPECT_THAT(f.shell.mapped(), IsEmpty());
  std::lock_guard lock(f.panel.mutex);
  EXPECT_FALSE(f.panel.shown);
  EXPECT_FALSE(f.panel.open);
  EXPECT_TRUE(f.panel.records.empty());
}

}  // namespace
}  // namespace skydrift
