// The web engine lives while a web window does: with the last window its processes go, and
// the next window brings them back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "shell_harness.hpp"

namespace skydrift::linux_shell::testing {
namespace {

bool has(const std::vector<std::string>& names, const std::string& prefix) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& name) { return name.starts_with(prefix); });
}

TEST(Engine, NoEngineProcessStaysAfterTheLastWindow) {
  run_on_desktop([](Harness& h) {
    // Processes of an earlier shell in this process may still be on their way out.
    ASSERT_TRUE(eventually([] { return web_engine_processes().empty(); }));
    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE(round);
      const auto start = std::chrono::steady_clock::now();
      ASSERT_TRUE(h.shell.make_window(page_window("show-" + std::to_string(round))).has_value());
      const auto made = std::chrono::steady_clock::now();
      ASSERT_TRUE(h.calls.wait_for("loaded").has_value());
      const auto loaded = std::chrono::steady_clock::now();
      std::printf("round %d: window made in %.1f ms, its page ran %.1f ms after the start\n", round,
                  std::chrono::duration<double, std::milli>(made - start).count(),
                  std::chrono::duration<double, std::milli>(loaded - start).count());
      ASSERT_TRUE(h.shell.make_window(page_window("panel-" + std::to_string(round))).has_value());
      ASSERT_TRUE(h.calls.wait_for("loaded").has_value());
      const auto running = web_engine_processes();
      EXPECT_TRUE(has(running, "WebKitWebProces")) << running.size();
      EXPECT_TRUE(has(running, "WebKitNetworkPr")) << running.size();
      EXPECT_TRUE(h.shell.web_engine_alive());

      // One window gone: the engine stays for the other.
      ASSERT_TRUE(h.shell.destroy("show-" + std::to_string(round)));
      EXPECT_TRUE(h.shell.web_engine_alive());
      ASSERT_TRUE(h.shell.destroy("panel-" + std::to_string(round)));
      EXPECT_FALSE(h.shell.web_engine_alive());
      const auto gone_at = std::chrono::steady_clock::now();
      EXPECT_TRUE(eventually([] { return web_engine_processes().empty(); }))
          << web_engine_processes().size() << " web engine processes stayed";
      const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - gone_at);
      std::printf("round %d: the web engine processes were gone %.3f s after the last window\n",
                  round, took.count());
    }
  });
}

}  // namespace
}  // namespace skydrift::linux_shell::testing
