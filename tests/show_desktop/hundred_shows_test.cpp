// A hundred Play now shows back to back in the app on its virtual desktop: each ends with its
// page's show_done or its time-out, and afterwards no window, no web engine process, and the
// process's descriptors, threads and private memory are back where they were after the first.
#include <dirent.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#include "e2e.hpp"
#include "platform/linux/shell/memory_return.hpp"

namespace skydrift::show_e2e {
namespace {

constexpr int kShows = 100;

std::size_t entries_in(const char* folder) {
  std::size_t count = 0;
  if (DIR* dir = ::opendir(folder)) {
    while (const dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] != '.') ++count;
    }
    ::closedir(dir);
  }
  return count;
}

// A field of /proc/self/smaps_rollup in kB.
std::size_t rollup_kb(std::string_view field) {
  std::ifstream rollup("/proc/self/smaps_rollup");
  for (std::string line; std::getline(rollup, line);) {
    if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':') {
      return std::stoul(line.substr(field.size() + 1));
    }
  }
  return 0;
}

struct Level {
  std::size_t fds = 0;
  std::size_t threads = 0;
  // The pages this process wrote: its heap, stacks and copied library data. Its clean private
  // pages are left out: a library page counts as private while no other process maps it, so
  // they rise and fall with the web engine's processes and the rest of the machine.
  std::size_t private_dirty_kb = 0;
  std::size_t private_clean_kb = 0;
};

Level level_now() {
  return {entries_in("/proc/self/fd") - 1, entries_in("/proc/self/task"),
          rollup_kb("Private_Dirty"), rollup_kb("Private_Clean")};
}

TEST(HundredShows, BackToBackPlayNowLeavesNothingBehind) {
  AppHarness& h = harness();
  int done = 0;
  int timed_out = 0;
  Level first;
  for (int i = 1; i <= kShows; ++i) {
    const std::size_t mark = h.mark();
    const std::uint64_t trims = linux_shell::heap_trims_done();
    const auto playing = play_now_and_wait_shown();
    ASSERT_TRUE(playing.has_value()) << "show " << i << " did not come";
    const auto ended = h.wait_for_show_done(mark, playing->id);
    ASSERT_TRUE(h.wait_no_show()) << "show " << i << " did not end";
    h.forget_calls();  // before the trim, so what they held goes back with it
    if (ended) {
      ++done;
    } else {
      ++timed_out;  // the show's own time-out ended it without the page's word
    }
    ASSERT_TRUE(eventually([] { return web_engine_processes(::getpid()).empty(); }))
        << "web engine processes stay after show " << i;
    // The app trims its heap a few seconds after the engine's context goes; before that the
    // freed arenas still count as private memory.
    ASSERT_TRUE(eventually([&] { return linux_shell::heap_trims_done() > trims; }))
        << "the heap was not trimmed after show " << i;
    // The level once the show's workers and the engine are gone and the heap is trimmed.
    Level now;
    eventually([&] {
      now = level_now();
      return i == 1 || (now.fds <= first.fds && now.threads <= first.threads);
    });
    if (i == 1) first = now;
    if (i == 1 || i % 10 == 0) {
      std::printf(
          "after show %d: %zu fds, %zu threads, %zu kB private dirty (%zu kB private clean)\n", i,
          now.fds, now.threads, now.private_dirty_kb, now.private_clean_kb);
      std::fflush(stdout);
    }
    if (i == kShows) {
      EXPECT_LE(now.fds, first.fds);
      EXPECT_LE(now.threads, first.threads);
      EXPECT_LE(now.private_dirty_kb, first.private_dirty_kb + std::size_t{10} * 1024);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the short pause between
  }
  std::printf("%d shows: %d ended with show_done, %d by their time-out\n", kShows, done, timed_out);
  EXPECT_EQ(done + timed_out, kShows);
  EXPECT_EQ(h.ended_shows().size(), static_cast<std::size_t>(kShows));
  EXPECT_FALSE(h.shows().current().has_value());
}

}  // namespace
}  // namespace skydrift::show_e2e
