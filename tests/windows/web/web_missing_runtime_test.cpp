// The web windows where no WebView2 Runtime is installed (as under Wine): the loader beside the
// exe loads, the environment cannot be made, each window fails with the loader's HRESULT text
// and the app log gets one line; the main loop goes on and ends with its code.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "platform/windows/shell/main_loop.hpp"
#include "platform/windows/shell/web_windows.hpp"

namespace skydrift::win_shell {
namespace {

TEST(WebMissingRuntime, EveryWindowFailsWithOneLogLineAndTheLoopGoesOn) {
  auto loop = MainLoop::create();
  ASSERT_TRUE(loop.has_value()) << loop.error();
  std::mutex mutex;
  std::vector<std::string> lines;
  auto web = make_web_windows(**loop, [&](std::string line) {
    std::lock_guard lock(mutex);
    lines.push_back(std::move(line));
  });
  if (web->engine_version()) GTEST_SKIP() << "a WebView2 Runtime is installed here";

  std::vector<std::expected<void, std::string>> made;
  std::thread worker;
  const int code = (*loop)->run([&]() -> std::expected<void, std::string> {
    worker = std::thread([&] {
      WebWindowSpec show;
      show.label = "show-1";
      show.url = "index.html?id=1&selftest=0&ready=0&muted=0";
      show.transparent = true;
      show.overlay = true;
      made.push_back(web->make(show));
      WebWindowSpec panel;
      panel.label = "panel-1";
      panel.url = "panel.html";
      panel.skip_taskbar = true;
      made.push_back(web->make(panel));
      WebWindowSpec foreign;
      foreign.label = "panel-2";
      foreign.url = "https://example.com/";
      made.push_back(web->make(foreign));
      (*loop)->request_exit(0);
    });
    return {};
  });
  worker.join();
  EXPECT_EQ(code, 0);
  ASSERT_EQ(made.size(), 3u);
  for (std::size_t i = 0; i < 2; ++i) {
    ASSERT_FALSE(made[i].has_value()) << i;
    EXPECT_TRUE(made[i].error().starts_with("CreateCoreWebView2EnvironmentWithOptions: "))
        << made[i].error();
  }
  ASSERT_FALSE(made[2].has_value());
  EXPECT_TRUE(made[2].error().starts_with("not an asset name")) << made[2].error();
  ASSERT_EQ(lines.size(), 1u);  // the same failure is not logged again
  EXPECT_EQ(lines[0], "WebView2: " + made[0].error());
  EXPECT_FALSE(web->has_window("show-1"));
  EXPECT_FALSE(web->has_window("panel-1"));
  const auto version = web->engine_version();
  ASSERT_FALSE(version.has_value());
  EXPECT_TRUE(version.error().starts_with("GetAvailableCoreWebView2BrowserVersionString: "))
      << version.error();
  web->close_all();
}

}  // namespace
}  // namespace skydrift::win_shell
