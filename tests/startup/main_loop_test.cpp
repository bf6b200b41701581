// The GTK main loop on a virtual desktop: setup first, work posted from any thread, the exit
// policy, and SIGTERM as a Quit.
#include "platform/linux/shell/main_loop.hpp"

// gtest before Xlib: Xlib's macros (None, Bool) would break gtest's headers.
#include <gtest/gtest.h>
// clang-format off
#include <gdk/gdkx.h>
// clang-format on
#include <gtk/gtk.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace skydrift {
namespace {

using linux_shell::MainLoop;

std::unique_ptr<MainLoop> make_loop() {
  auto loop = MainLoop::create();
  EXPECT_TRUE(loop) << (loop ? "" : loop.error());
  return loop ? std::move(*loop) : nullptr;
}

TEST(MainLoop, SetupRunsFirstThenPostedWorkThenTheCodedExit) {
  auto loop = make_loop();
  ASSERT_TRUE(loop);
  EXPECT_STREQ(std::getenv("GDK_BACKEND"), "x11");
  std::vector<std::string> order;
  // Posted before run(): must wait for setup.
  loop->post([&] { order.push_back("posted before"); });
  std::thread worker;
  const int code = loop->run([&]() -> std::expected<void, std::string> {
    order.push_back("setup");
    EXPECT_TRUE(loop->is_main_thread());
    worker = std::thread([&] {
      EXPECT_FALSE(loop->is_main_thread());
      EXPECT_FALSE(loop->request_exit(std::nullopt));  // refused: the loop keeps running
      loop->post([&] {
        order.push_back("from a worker");
        EXPECT_TRUE(loop->is_main_thread());
        EXPECT_FALSE(loop->request_exit(std::nullopt));
        loop->post([&] {
          order.push_back("still running");
          EXPECT_TRUE(loop->request_exit(3));
          EXPECT_TRUE(loop->request_exit(5));  // the first code wins
        });
      });
    });
    return {};
  });
  worker.join();
  EXPECT_EQ(code, 3);
  EXPECT_EQ(order,
            (std::vector<std::string>{"setup", "posted before", "from a worker", "still running"}));
}

TEST(MainLoop, ACodeRequestedDuringSetupEndsTheLoopAndHooksRun) {
  auto loop = make_loop();
  ASSERT_TRUE(loop);
  bool hook_ran = false;
  loop->on_loop_end([&] { hook_ran = true; });
  const int code = loop->run([&]() -> std::expected<void, std::string> {
    EXPECT_TRUE(loop->request_exit(0));
    return {};
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(hook_ran);
}

TEST(MainLoop, AFailedSetupEndsWithCode1) {
  auto loop = make_loop();
  ASSERT_TRUE(loop);
  ::testing::internal::CaptureStderr();
  const int code = loop->run(
      []() -> std::expected<void, std::string> { return std::unexpected(std::string("no tray")); });
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Failed to setup app: no tray\n");
  EXPECT_EQ(code, 1);
}

TEST(MainLoop, QuitSignalsEndTheLoopWithCode0) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    auto loop = make_loop();
    ASSERT_TRUE(loop);
    const int code = loop->run([signal]() -> std::expected<void, std::string> {
      raise(signal);  // handled by the loop, not by the default action
      return {};
    });
    EXPECT_EQ(code, 0) << signal;
  }
}

std::string output_of(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    pclose(pipe);
  }
  return text;
}

TEST(MainLoop, WindowsCarryTheAppsNamesAndIcon) {
  auto loop = make_loop();
  ASSERT_TRUE(loop);
  EXPECT_STREQ(g_get_application_name(), "Skydrift");
  EXPECT_STREQ(g_get_prgname(), "skydrift");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_show(window);
  const auto id = std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(window)));
  gdk_display_sync(gdk_display_get_default());
  EXPECT_EQ(output_of("xprop -id " + id + " WM_CLASS"),
            "WM_CLASS(STRING) = \"skydrift\", \"Skydrift\"\n");
  // The icon as width, height, then the pixels: icons/128x128.png.
  EXPECT_NE(output_of("xprop -id " + id + " _NET_WM_ICON | head -n 3").find("128 x 128"),
            std::string::npos);
  gtk_widget_destroy(window);
}

}  // namespace
}  // namespace skydrift
