// Shows under real threads: every caller at once, for the sanitizers to watch.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "shows_fixture.hpp"
#include "support/eventually.hpp"

namespace skydrift::testing {
namespace {

using namespace std::chrono_literals;

// Shows whose window was made and that ended since.
std::size_t ended_with_a_window(const ShowsFixture& f) {
  const auto ended = f.ended();
  return static_cast<std::size_t>(
      std::count_if(ended.begin(), ended.end(), [](const Show& show) { return show.hwnd != 0; }));
}

TEST(ShowsThreads, EveryCallerAtOnceLeavesNoWindowBehind) {
  JoinedThreads workers;
  ShowsFixture f(workers.spawner());
  Shows& shows = f.shows_;
  f.facts.put_back_answers(true);
  // A window takes a while to make, as the web engine's does: the other callers act meanwhile.
  f.shell.on_make([](const WebWindowSpec&) { std::this_thread::sleep_for(1ms); });

  // Every caller keeps going until this many shows had their window and ended: enough
  // windows for the races between making, going, dropping and ending to come up.
  constexpr std::size_t kShows = 100;
  std::atomic<bool> go{false};
  std::atomic<bool> stop{false};
  std::vector<std::thread> callers;
  const auto caller = [&](auto body) {
    callers.emplace_back([&go, &stop, body] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; !stop.load(); ++i) body(i);
    });
  };
  // The schedule driver's thread.
  caller([&](int i) {
    if (!shows.is_busy()) {
      shows.prepare(1e9 + i);
      if (i % 3 == 0) shows.drop_prepared();
      if (i % 3 == 1) shows.play(1e9 + i);
    }
  });
  // The tray and the panel.
  caller([&](int i) {
    if (i % 4 == 0) shows.play_now();
    shows.set_muted(i % 2 == 0);
    (void)shows.window_being_made();
  });
  // The page's commands, for the current id and a stale one.
  caller([&](int) {
    const auto record = shows.current();
    const std::uint64_t id = record ? record->id : 0;
    shows.show_event(id, "ready");
    shows.show_event(id, "first_frame");
    shows.show_event(id > 0 ? id - 1 : 0, "first_frame");
    if (record && record->shown) shows.show_done(id, nlohmann::json::object(), {});
  });
  // The main thread's shell events.
  caller([&](int i) { f.shell.fire_shell_event(3 + static_cast<std::uint32_t>(i % 7)); });

  go = true;
  // The time-out's sleep returns at once here, so a show that nobody ends ends by itself.
  const bool enough = eventually([&] { return ended_with_a_window(f) >= kShows; }, 60s);
  stop = true;
  for (auto& t : callers) t.join();
  workers.join();
  if (const auto record = shows.current()) shows.end_show(record->id, {}, {});
  workers.join();

  EXPECT_TRUE(enough) << "only " << ended_with_a_window(f) << " shows with a window ended";
  EXPECT_GE(f.shell.made().size(), kShows);
  EXPECT_FALSE(shows.current());
  EXPECT_EQ(f.shell.destroyed().size(), f.shell.made().size()) << "every window made went";
  EXPECT_THAT(f.shell.open_windows(), ::testing::IsEmpty());
  EXPECT_FALSE(f.shell.watching());
}

}  // namespace
}  // namespace skydrift::testing
