// Between shows the app lets the web engine go: after a window's end the app's threads, private
// memory and open files come back near their level before it. The bounds are generous (a busy
// machine, the engine's own leftovers); what they catch is a whole web stack left behind.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "e2e.hpp"
#include "platform/linux/shell/engine_environment.hpp"
#include "proc_figures.hpp"

namespace skydrift::show_e2e {
namespace {

// A leaked view keeps its rasterizer pool and its process: tens of threads, tens of MB. After the
// last view 1 thread stays (Mesa's shader cache writer), 2 more end within some 30 s (the
// engine's heap scavenger among them), and some 4 MB of dirty memory stays. The private bound is
// wider than the dirty one: it counts the clean pages of the libraries, which are private only
// while no other process of the machine maps them, so they come and go with the machine's load (up
// to 63 MB after the last view was seen).
constexpr int kThreadsOver = 6;
constexpr double kPrivateMbOver = 100;
constexpr double kDirtyMbOver = 24;
constexpr int kFilesOver = 16;

bench::ProcessWeight play_one_show() {
  AppHarness& h = harness();
  const std::size_t mark = h.mark();
  auto playing = play_now_and_wait_shown();
  EXPECT_TRUE(playing.has_value());
  if (!playing) return bench::process_weight();
  EXPECT_TRUE(h.wait_for_show_done(mark, playing->id).has_value());
  EXPECT_TRUE(h.wait_no_show());
  EXPECT_TRUE(eventually([] { return web_engine_processes().empty(); }));
  return bench::process_weight();
}

TEST_F(ShowDesktop, AfterTheLastWindowTheThreadsAndMemoryComeBack) {
  ASSERT_TRUE(eventually([] { return web_engine_processes().empty(); }));
  const bench::ProcessWeight before = bench::process_weight();
  ASSERT_GT(before.threads, 0);
  ASSERT_GT(before.private_mb, 0.0);
  ASSERT_GT(before.fds, 0);

  const bench::ProcessWeight first = play_one_show();
  const bench::ProcessWeight second = play_one_show();
  // The engine lets its threads and freed heap go a little after its last view.
  bench::ProcessWeight now = second;
  const bool back = eventually(
      [&] {
        now = bench::process_weight();
        return now.threads <= before.threads + kThreadsOver &&
               now.private_mb <= first.private_mb + kPrivateMbOver * 2 / 3 &&
               now.private_mb <= before.private_mb + kPrivateMbOver &&
               now.dirty_mb <= before.dirty_mb + kDirtyMbOver && now.fds <= before.fds + kFilesOver;
      },
      kPatience);
  std::printf(
      "threads %d, %d, %d, then %d; private %.1f, %.1f, %.1f, then %.1f MB (dirty %.1f, then "
      "%.1f); files %d, %d, %d, then %d; threads then: %s\n",
      before.threads, first.threads, second.threads, now.threads, before.private_mb,
      first.private_mb, second.private_mb, now.private_mb, before.dirty_mb, now.dirty_mb,
      before.fds, first.fds, second.fds, now.fds, bench::thread_names().c_str());
  EXPECT_TRUE(back) << "the app did not come back near its weight before the shows: "
                    << bench::thread_names();
}

// Threads of a process (its "/proc/<pid>/task") whose name starts with `prefix`.
int threads_named(const std::string& tasks, const std::string& prefix) {
  int n = 0;
  for (const std::string& dir : bench::task_dirs(tasks)) {
    if (bench::thread_name(dir).starts_with(prefix)) ++n;
  }
  return n;
}

std::string environment_value(int pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  for (std::string entry; std::getline(in, entry, '\0');) {
    if (entry.starts_with(name + "=")) return entry.substr(name.size() + 1);
  }
  return "-";
}

// The show's web process draws with a pool of llvmpipe threads of its own, which end with it,
// while the app's own GL (made with the display) keeps none that would outlive the show.
TEST_F(ShowDesktop, TheShowsWebProcessRasterizesOnThreadsOfItsOwnAndTheAppOnNone) {
  AppHarness& h = harness();
  const std::size_t mark = h.mark();
  auto playing = play_now_and_wait_shown();
  ASSERT_TRUE(playing.has_value());
  int web = 0;
  std::istringstream children(bench::child_pids());
  for (int pid = 0; children >> pid;) {
    if (bench::thread_name("/proc/" + std::to_string(pid) + "/") == "WebKitWebProces") web = pid;
  }
  ASSERT_GT(web, 0) << "no web process below the app during the show";
  const int threads = linux_shell::web_process_threads();
  EXPECT_EQ(environment_value(web, "LP_NUM_THREADS"), std::to_string(threads));
  const std::string web_tasks = "/proc/" + std::to_string(web) + "/task";
  int drawing = 0;
  EXPECT_TRUE(eventually([&] {
    drawing = threads_named(web_tasks, "llvmpipe-");
    return drawing >= threads;
  })) << drawing
      << " llvmpipe threads in the web process";
  EXPECT_EQ(threads_named("/proc/self/task", "llvmpipe-"), 0) << bench::thread_names();
  EXPECT_TRUE(h.wait_for_show_done(mark, playing->id).has_value());
  EXPECT_TRUE(h.wait_no_show());
}

}  // namespace
}  // namespace skydrift::show_e2e
