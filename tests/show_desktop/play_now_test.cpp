// Play now on the real desktop: the show window's place and flags as the X server sees them,
// clicks through it, its place above the dock, the screen in the held frames, and its end.
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "e2e.hpp"
#include "held_frame.hpp"
#include "x_looks.hpp"

namespace skydrift::show_e2e {
namespace {

const std::string kVideo = std::string(SKYDRIFT_SOURCE_DIR) + "/ui/show/fly-2016.webm";
constexpr Rect kPlanned{129, 0, 1662, 1080};  // on the 1920 x 1080 desktop

std::string text_of(const Rect& r) {
  return fmt::format("{}x{} at ({}, {})", r.width, r.height, r.x, r.y);
}

bool meets(const Rect& a, const Rect& b) {
  return a.x < b.x + static_cast<int>(b.width) && b.x < a.x + static_cast<int>(a.width) &&
         a.y < b.y + static_cast<int>(b.height) && b.y < a.y + static_cast<int>(a.height);
}

// The held frame as the video file has it, decoded once per process.
const VideoFrame& held_frame() {
  static const auto frame = decode_frame(kVideo, kHeldFrame);
  if (!frame) ADD_FAILURE() << frame.error();
  static const VideoFrame none;
  return frame ? *frame : none;
}

// A screen point and what the held frame has under it, all around it.
enum class Under { empty, opaque, mixed };
struct Probe {
  Point screen;
  Under under = Under::mixed;
  VideoFrame::Pixel colour;  // the frame's colour for an opaque point
};

// Empty: alpha 0 everywhere within `radius` frame pixels; opaque: alpha 255 there and the
// colour nearly even, so scaling and colour conversion cannot blur it into something else.
Probe probe_at(const VideoFrame& frame, const Fit& fit, Point screen, int radius) {
  Probe probe{screen, Under::mixed, {}};
  const int cx = static_cast<int>((screen.x + 0.5 - fit.left) / fit.scale);
  const int cy = static_cast<int>((screen.y + 0.5 - fit.top) / fit.scale);
  if (cx - radius < 0 || cy - radius < 0 || cx + radius >= static_cast<int>(frame.width) ||
      cy + radius >= static_cast<int>(frame.height)) {
    return probe;
  }
  bool all_empty = true;
  bool all_opaque = true;
  int lo[3] = {255, 255, 255};
  int hi[3] = {0, 0, 0};
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      const auto p =
          frame.at(static_cast<std::uint32_t>(cx + dx), static_cast<std::uint32_t>(cy + dy));
      all_empty = all_empty && p.a == 0;
      all_opaque = all_opaque && p.a == 255;
      const int c[3] = {p.r, p.g, p.b};
      for (int i = 0; i < 3; ++i) {
        lo[i] = std::min(lo[i], c[i]);
        hi[i] = std::max(hi[i], c[i]);
      }
    }
  }
  if (all_empty) probe.under = Under::empty;
  if (all_opaque && hi[0] - lo[0] <= 24 && hi[1] - lo[1] <= 24 && hi[2] - lo[2] <= 24) {
    probe.under = Under::opaque;
    probe.colour = frame.at(static_cast<std::uint32_t>(cx), static_cast<std::uint32_t>(cy));
  }
  return probe;
}

struct Rgb {
  int r = 0, g = 0, b = 0;
};
Rgb pixel(const Screenshot& shot, Rect area, Point screen) {
  const std::size_t i =
      (static_cast<std::size_t>(screen.y - area.y) * shot.width + (screen.x - area.x)) * 4;
  return {shot.bgrx[i + 2], shot.bgrx[i + 1], shot.bgrx[i]};
}
bool near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}
Rgb desktop_colour() {
  unsigned r = 0x3a, g = 0x6e, b = 0xa5;
  if (const char* text = std::getenv("SKYDRIFT_DESKTOP_COLOUR")) {
    std::sscanf(text, "#%02x%02x%02x", &r, &g, &b);
  }
  return {static_cast<int>(r), static_cast<int>(g), static_cast<int>(b)};
}

// How a screenshot of the show window matches the held frame, over a grid of points each
// judged by what the frame has all around it.
struct Match {
  int empty = 0, empty_ok = 0, empty_on_desktop = 0, opaque = 0, opaque_ok = 0;
  std::vector<std::string> misses;
  // What lay under the show shows where the frame is empty, and the car where it is opaque.
  bool shows_the_frame() const {
    return empty_ok >= empty * 99 / 100 && opaque_ok >= opaque * 95 / 100;
  }
  bool good() const { return shows_the_frame() && empty_on_desktop >= empty * 9 / 10; }
  double score() const {
    return (empty ? 1.0 * empty_ok / empty : 0) + (opaque ? 1.0 * opaque_ok / opaque : 0);
  }
};

// The grid's points that are all empty or all opaque in the held frame, judged once: the
// frame does not change from one screenshot to the next.
const std::vector<Probe>& held_probes(const VideoFrame& frame) {
  static const std::vector<Probe> probes = [&frame] {
    const Fit fit = fit_in(kPlanned, frame.width, frame.height);
    std::vector<Probe> kept;
    for (int y = kPlanned.y + 6; y < kPlanned.y + static_cast<int>(kPlanned.height) - 6; y += 8) {
      for (int x = kPlanned.x + 6; x < kPlanned.x + static_cast<int>(kPlanned.width) - 6; x += 8) {
        const Probe probe = probe_at(frame, fit, Point{x, y}, 6);
        if (probe.under != Under::mixed) kept.push_back(probe);
      }
    }
    return kept;
  }();
  return probes;
}

Match match_held_frame(const VideoFrame& frame, const Screenshot& before,
                       const Screenshot& during) {
  const Rgb desktop = desktop_colour();
  Match m;
  for (const Probe& probe : held_probes(frame)) {
    const int x = probe.screen.x;
    const int y = probe.screen.y;
    const Rgb now = pixel(during, kPlanned, probe.screen);
    const Rgb was = pixel(before, kPlanned, probe.screen);
    if (probe.under == Under::empty) {
      ++m.empty;
      // What was there before the show: the desktop, or the dock at the bottom.
      if (near(now, was, 4)) {
        ++m.empty_ok;
      } else if (m.misses.size() < 10) {
        m.misses.push_back(fmt::format("empty at ({}, {}): {},{},{} instead of {},{},{}", x, y,
                                       now.r, now.g, now.b, was.r, was.g, was.b));
      }
      if (near(was, desktop, 2)) ++m.empty_on_desktop;
    } else {
      ++m.opaque;
      const Rgb car{probe.colour.r, probe.colour.g, probe.colour.b};
      if (near(now, car, 40) && !near(now, was, 8)) {
        ++m.opaque_ok;
      } else if (m.misses.size() < 20) {
        m.misses.push_back(fmt::format("car at ({}, {}): {},{},{} instead of {},{},{}", x, y, now.r,
                                       now.g, now.b, car.r, car.g, car.b));
      }
    }
  }
  return m;
}

// Screenshots of the show's place, one after another while the show is on, until one shows
// the held frame: the best of them and how many were taken.
struct Watched {
  std::optional<Match> best;
  int shots = 0;
  int drawn = 0;  // screenshots in which the show had drawn anything at all
  std::string text() const {
    return fmt::format("{} screenshots, {} with something of the show drawn", shots, drawn);
  }
};
Watched watch_for_held_frame(AppHarness& h, const Screenshot& before, std::uint64_t show) {
  Watched watched;
  const auto until = SteadyClock::now() + kShowPatience;
  while (SteadyClock::now() < until) {
    const auto current = h.shows().current();
    if (!current || current->id != show) break;  // over: the held frames did not come
    auto during = h.facts().screenshot(kPlanned);
    if (!during) {
      ADD_FAILURE() << during.error();
      break;
    }
    ++watched.shots;
    Match m = match_held_frame(held_frame(), before, *during);
    if (m.empty_ok < m.empty || m.opaque_ok > 0) ++watched.drawn;
    const bool shown = m.shows_the_frame();
    if (!watched.best || m.score() > watched.best->score()) watched.best = std::move(m);
    if (shown) break;
    std::this_thread::sleep_for(25ms);  // a pace for the screenshots, not a wait for anything
  }
  return watched;
}

// Holds the playing show's video at the held frame and watches the screen until it shows it.
// Held, because a machine that cannot decode the video in real time (two cores, no GPU)
// drops frames and may never put the still picture on the screen while it plays.
Watched hold_and_watch(AppHarness& h, std::size_t mark, const Playing& playing,
                       const Screenshot& before) {
  // Once playing: a pause before play() has begun would be undone by it.
  if (!h.wait_for_show_event(mark, playing.id, "first_frame")) {
    ADD_FAILURE() << "no first frame";
    return {};
  }
  if (!h.hold_video_at(playing.label, kHeldAt)) {
    ADD_FAILURE() << "the video was not held: " << h.last_probe().dump();
    return {};
  }
  return watch_for_held_frame(h, before, playing.id);
}

TEST_F(ShowDesktop, PlayNowBringsTheWindowAtExactlyItsPlaceOverEverything) {
  AppHarness& h = harness();
  XLook x;
  ASSERT_TRUE(x.ok());
  const auto primary = h.shell().primary_monitor();
  ASSERT_TRUE(primary.has_value());
  ASSERT_EQ(primary->bounds, (Rect{0, 0, 1920, 1080}));

  const std::size_t mark = h.mark();
  auto playing = play_now_and_wait_shown();
  ASSERT_TRUE(playing.has_value()) << "no show window came up";
  EXPECT_EQ(playing->place, kPlanned);

  std::optional<XLook::Facts> facts;
  EXPECT_TRUE(eventually([&] {
    facts = x.facts(playing->window);
    return facts && facts->viewable && facts->rect == kPlanned;
  })) << (facts ? text_of(facts->rect) : std::string("no such window"));
  ASSERT_TRUE(facts.has_value());
  EXPECT_TRUE(facts->override_redirect);
  EXPECT_EQ(facts->depth, 32);            // an ARGB visual: the desktop shows through
  EXPECT_EQ(facts->input_rectangles, 0);  // an empty input shape
  EXPECT_EQ(x.top_level(playing->window), playing->window);
  EXPECT_NE(x.focus(), playing->window);

  // Every other window it meets lies below it: the dock, the desktop's own.
  const auto order = x.stacking();
  const auto ours = std::find(order.begin(), order.end(), playing->window);
  ASSERT_NE(ours, order.end());
  for (auto it = ours + 1; it != order.end(); ++it) {
    auto other = x.facts(*it);
    if (other && other->viewable) {
      EXPECT_FALSE(meets(other->rect, kPlanned)) << "window " << *it << " lies over the show";
    }
  }

  EXPECT_TRUE(h.wait_for_show_event(mark, playing->id, "first_frame").has_value());
  EXPECT_TRUE(h.wait_for_show_done(mark, playing->id).has_value())
      << "no show_done; the page's video last: " << h.last_probe().dump();
}

TEST_F(ShowDesktop, ClicksOnTheShowReachTheWindowUnderneath) {
  AppHarness& h = harness();
  const VideoFrame& frame = held_frame();
  ASSERT_GT(frame.width, 0u);
  XLook x;
  ASSERT_TRUE(x.ok());

  // A plain window under the middle of the show, mapped before the show comes.
  const auto target = x.make_click_target(Rect{560, 260, 800, 560});
  ASSERT_TRUE(eventually([&] { return x.take_map_notify(target); }));
  std::optional<XLook::Facts> placed;
  ASSERT_TRUE(eventually([&] {
    placed = x.facts(target);
    return placed && placed->viewable;
  }));

  // In it: a point where the held frame is empty and one where the car is, if any.
  const Fit fit = fit_in(kPlanned, frame.width, frame.height);
  std::optional<Point> empty_point;
  std::optional<Point> car_point;
  const Rect inside = placed->rect;
  for (int y = inside.y + 20; y < inside.y + static_cast<int>(inside.height) - 20; y += 8) {
    for (int x_at = inside.x + 20; x_at < inside.x + static_cast<int>(inside.width) - 20;
         x_at += 8) {
      const Probe probe = probe_at(frame, fit, Point{x_at, y}, 12);
      if (probe.under == Under::empty && !empty_point) empty_point = probe.screen;
      if (probe.under == Under::opaque && !car_point) car_point = probe.screen;
    }
  }
  ASSERT_TRUE(empty_point.has_value()) << "no empty part of the held frame over the target";

  const auto before = h.facts().screenshot(kPlanned);
  ASSERT_TRUE(before.has_value()) << before.error();

  const std::size_t mark = h.mark();
  auto playing = play_now_and_wait_shown();
  ASSERT_TRUE(playing.has_value());
  const Watched held = hold_and_watch(h, mark, *playing, *before);
  ASSERT_TRUE(held.best && held.best->shows_the_frame())
      << "the held frame never came on the screen (" << held.text()
      << "); the page's video last: " << h.last_probe().dump();

  const auto click = [&](Point at) {
    while (x.take_button_press(target)) {
    }
    const int status =
        std::system(fmt::format("xdotool mousemove {} {} click 1", at.x, at.y).c_str());
    EXPECT_EQ(status, 0);
    int rx = -1;
    int ry = -1;
    const bool reached = eventually([&] { return x.take_button_press(target, &rx, &ry); });
    EXPECT_TRUE(reached) << "the click at (" << at.x << ", " << at.y << ") did not reach it";
    if (reached) {
      EXPECT_EQ(rx, at.x);
      EXPECT_EQ(ry, at.y);
    }
  };
  click(*empty_point);
  if (car_point) click(*car_point);  // the car lets clicks through as well
  EXPECT_NE(x.focus(), playing->window);
  EXPECT_TRUE(h.play_to_the_end(playing->label));

  EXPECT_TRUE(h.wait_for_show_done(mark, playing->id).has_value())
      << "no show_done; the page's video last: " << h.last_probe().dump();
  x.destroy(target);
}

TEST_F(ShowDesktop, StaysAboveTheDockWhenTheDockIsRaised) {
  AppHarness& h = harness();
  XLook x;
  ASSERT_TRUE(x.ok());
  const auto dock = x.dock();
  ASSERT_TRUE(dock.has_value()) << "no dock on the desktop";
  const auto dock_top = x.top_level(*dock);
  ASSERT_TRUE(dock_top.has_value());

  const std::size_t mark = h.mark();
  auto playing = play_now_and_wait_shown();
  ASSERT_TRUE(playing.has_value());
  EXPECT_TRUE(x.above(playing->window, *dock_top));

  // The dock raised through the window manager (as a dock raises itself), twice over.
  ASSERT_EQ(std::system(fmt::format("xdotool windowraise {}", *dock).c_str()), 0);
  x.raise(*dock);
  x.sync();
  // Watched for a while: wherever the dock went, the show ends up over it again.
  bool ever_below = false;
  const auto watch_until = SteadyClock::now() + 3s;
  while (SteadyClock::now() < watch_until) {
    if (!x.above(playing->window, *dock_top)) ever_below = true;
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(eventually([&] { return x.above(playing->window, *dock_top); }))
      << "the dock stays over the show";
  auto record = h.shows().current();
  ASSERT_TRUE(record.has_value());
  EXPECT_GT(record->shell_events, 0u) << "no shell event reached the show";
  if (ever_below) {
    EXPECT_FALSE(record->put_back.empty()) << "the dock rose over the show and nothing put it back";
  }

  // The stacking changed past the window manager, the dock right over the show: nothing tells
  // the app, until the window manager's next notice puts the show back. (A window coming up
  // would do, but the window manager may restack the dock itself then.)
  // On a loaded machine the window manager may still be working through the raises above and
  // put the dock back under the show on its own: then the restack and the notice are made
  // again, until the app's put-back is seen (a show that is never put back fails).
  std::size_t put_back = 0;
  bool dock_came_over = false;
  const bool put_back_seen = eventually(
      [&] {
        record = h.shows().current();
        if (!record) return false;
        const std::size_t before = record->put_back.size();
        x.put_below(playing->window, *dock_top);
        x.sync();
        if (x.above(playing->window, *dock_top)) return false;  // restacked already
        dock_came_over = true;
        x.notify_stacking_changed();
        const bool over = eventually([&] { return x.above(playing->window, *dock_top); }, 5s);
        record = h.shows().current();
        if (!over || !record) return false;
        put_back = record->put_back.size();
        return put_back > before;
      },
      kPatience);
  EXPECT_TRUE(dock_came_over) << "the dock never came over the show";
  EXPECT_TRUE(put_back_seen) << "the show was not put back over the dock after the notice";
  ASSERT_TRUE(record.has_value());
  std::printf("dock raised: through the window manager it %s the show; put back %zu times\n",
              ever_below ? "rose over" : "stayed under", record->put_back.size());

  EXPECT_TRUE(h.wait_for_show_done(mark, playing->id).has_value())
      << "no show_done; the page's video last: " << h.last_probe().dump();
}

TEST_F(ShowDesktop, HeldFramesShowTheDesktopWhereTheVideoIsEmptyAndTheCarWhereItIsOpaque) {
  AppHarness& h = harness();
  const VideoFrame& frame = held_frame();
  ASSERT_GT(frame.width, 0u);

  auto before = h.facts().screenshot(kPlanned);
  ASSERT_TRUE(before.has_value()) << before.error();

  const std::size_t mark = h.mark();
  auto playing = play_now_and_wait_shown();
  ASSERT_TRUE(playing.has_value());
  ASSERT_EQ(playing->place, kPlanned);
  const Watched watched = hold_and_watch(h, mark, *playing, *before);
  EXPECT_TRUE(h.play_to_the_end(playing->label));
  const auto& best = watched.best;
  const int shots = watched.shots;
  ASSERT_TRUE(best.has_value()) << "no screenshot within the held frames";
  std::string listed;
  for (const auto& miss : best->misses) listed += "\n  " + miss;
  // Enough of both kinds to mean something: most of the window is empty, the car is large.
  ASSERT_GE(best->empty, 3000) << "too few empty points in the held frame";
  ASSERT_GE(best->opaque, 50) << "too few opaque points in the held frame";
  EXPECT_GE(best->empty_on_desktop, best->empty * 9 / 10)
      << "the desktop under the show is not its colour";
  EXPECT_GE(best->empty_ok, best->empty * 99 / 100)
      << best->empty_ok << " of " << best->empty << listed;
  EXPECT_GE(best->opaque_ok, best->opaque * 95 / 100)
      << best->opaque_ok << " of " << best->opaque << " (" << watched.text() << ")" << listed;
  std::printf(
      "held frame (best of %d screenshots): %d of %d empty points show what lies under "
      "the show, %d of %d opaque points show the car\n",
      shots, best->empty_ok, best->empty, best->opaque_ok, best->opaque);

  EXPECT_TRUE(h.wait_for_show_done(mark, playing->id).has_value())
      << "no show_done; the page's video last: " << h.last_probe().dump();
}

// Played into the held frames (one still picture) rather than sought to them from the start:
// wherever the car has flown by and gone, the desktop shows again. A view that blends each
// frame over the last one keeps the flight's trail there, until it happens to repaint whole,
// so the first screenshot after the pause is the one judged.
TEST_F(ShowDesktop, HeldFramesReachedByPlayingKeepNothingOfTheFlight) {
  AppHarness& h = harness();
  ASSERT_GT(held_frame().width, 0u);
  constexpr double kIntoTheHeld = 0.007 + 650 / 60.0;
  constexpr double kLastHeld = 720 / 60.0;

  auto before = h.facts().screenshot(kPlanned);
  ASSERT_TRUE(before.has_value()) << before.error();

  const std::size_t mark = h.mark();
  auto playing = play_now_and_wait_shown();
  ASSERT_TRUE(playing.has_value());
  ASSERT_TRUE(h.wait_for_show_event(mark, playing->id, "first_frame").has_value());
  const auto paused = h.pause_video_once_past(playing->label, kIntoTheHeld);
  ASSERT_TRUE(paused.has_value()) << "the video was not paused: " << h.last_probe().dump();
  ASSERT_LT(*paused, kLastHeld) << "paused after the held frames";
  auto during = h.facts().screenshot(kPlanned);
  ASSERT_TRUE(during.has_value()) << during.error();
  const Match m = match_held_frame(held_frame(), *before, *during);
  EXPECT_TRUE(h.play_to_the_end(playing->label));
  std::string listed;
  for (const auto& miss : m.misses) listed += "\n  " + miss;
  ASSERT_GE(m.empty, 3000) << "too few empty points in the held frame";
  EXPECT_GE(m.empty_ok, m.empty * 99 / 100) << m.empty_ok << " of " << m.empty << listed;
  EXPECT_GE(m.opaque_ok, m.opaque * 95 / 100) << m.opaque_ok << " of " << m.opaque << listed;
  std::printf(
      "held frame after the flight, paused at %.3f s: %d of %d empty points show what "
      "lies under the show, %d of %d opaque points show the car\n",
      *paused, m.empty_ok, m.empty, m.opaque_ok, m.opaque);

  EXPECT_TRUE(h.wait_for_show_done(mark, playing->id).has_value())
      << "no show_done; the page's video last: " << h.last_probe().dump();
}

TEST_F(ShowDesktop, EndsByShowDoneAndNoWebEngineProcessStays) {
  AppHarness& h = harness();
  ASSERT_TRUE(eventually([] { return web_engine_processes().empty(); }))
      << "web engine processes of an earlier show are still there";
  EXPECT_EQ(h.facts().app_process_set().size(), 1u);

  const std::size_t mark = h.mark();
  auto playing = play_now_and_wait_shown();
  ASSERT_TRUE(playing.has_value());
  EXPECT_FALSE(web_engine_processes().empty());
  EXPECT_GE(h.facts().app_process_set().size(), 2u);  // the app and its web process at least

  const auto done = h.wait_for_show_done(mark, playing->id);
  ASSERT_TRUE(done.has_value()) << "no show_done; the page's video last: " << h.last_probe().dump();
  ASSERT_TRUE(done->args.contains("errors"));
  EXPECT_EQ(done->args["errors"], nlohmann::json::array()) << done->args.dump();

  ASSERT_TRUE(h.wait_no_show());
  const auto ended = h.ended_show(playing->id);
  ASSERT_TRUE(ended.has_value());
  for (const auto& event : ended->events) {
    EXPECT_FALSE(event.starts_with("no end from the page")) << event;
    EXPECT_FALSE(event.starts_with("cannot start")) << event;
  }
  EXPECT_TRUE(ended->first_frame_wall.has_value());
  EXPECT_FALSE(h.shell().has_window(playing->label));

  EXPECT_TRUE(eventually([&] {
    return web_engine_processes().empty() && h.facts().app_process_set().size() == 1;
  })) << "still running: "
      << fmt::format("{}", fmt::join(web_engine_processes(), ", "));
  const double gone_after = std::chrono::duration<double>(SteadyClock::now() - done->at).count();
  EXPECT_FALSE(h.shell().web_engine_alive());
  std::printf("the web engine's processes were gone %.2f s after show_done\n", gone_after);
}

}  // namespace
}  // namespace skydrift::show_e2e
