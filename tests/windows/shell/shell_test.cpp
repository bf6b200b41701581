// The Win32 main loop and shell under Wine: posted work, the exit policy, the web-window seam
// and the monitors.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows/common/handles.hpp"
#include "platform/windows/shell/main_loop.hpp"
#include "platform/windows/shell/monitors.hpp"
#include "platform/windows/shell/windows_shell.hpp"

namespace skydrift::win_shell {
namespace {

// Runs the main loop, the shell, the window handles and the monitor queries against real Win32
// calls. In the loop tests make_loop() gives a loop, or null after a recorded failure; run() calls
// the setup function first, then the work posted to it, until request_exit() or shell.exit() sets
// the code that run() returns. Results are collected in locals captured by reference and checked
// after run() is back. One test starts this same program again as a child, to receive a shell
// event from another process.
std::unique_ptr<MainLoop> make_loop() {
  auto loop = MainLoop::create();
  EXPECT_TRUE(loop) << loop.error();
  return loop ? std::move(*loop) : nullptr;
}

TEST(WinMainLoop, SetupFirstThenWorkFromAnyThreadOnTheMainThread) {
  auto loop = make_loop();
  ASSERT_TRUE(loop);
  // Needs no lock: setup and posted work run on the main thread, and the worker only posts.
  std::vector<std::string> order;
  // Declared outside setup because it must be joined after run(); destroying a std::thread that
  // was not joined ends the program.
  std::thread worker;
  const std::thread::id main_id = std::this_thread::get_id();
  std::thread::id ran_on;
  const int code = loop->run([&]() -> std::expected<void, std::string> {
    order.push_back("setup");
    // Posted before the loop turns and before the worker exists, so its place ahead of the
    // worker's entry is certain.
    loop->post([&] { order.push_back("posted before the loop"); });
    worker = std::thread([&] {
      EXPECT_FALSE(loop->is_main_thread());
      loop->post([&] {
        ran_on = std::this_thread::get_id();
        order.push_back("from a worker");
        EXPECT_FALSE(loop->request_exit(std::nullopt));  // refused: no code
        EXPECT_TRUE(loop->request_exit(7));
        // A later request is still accepted and returns true, but it does not replace the 7.
        EXPECT_TRUE(loop->request_exit(9));  // the first code wins
      });
    });
    return {};
  });
  worker.join();
  EXPECT_EQ(code, 7);
  EXPECT_EQ(ran_on, main_id);
  EXPECT_EQ(order, (std::vector<std::string>{"setup", "posted before the loop", "from a worker"}));
}

TEST(WinMainLoop, EndHooksRunAndLateWorkNeverDoes) {
  auto loop = make_loop();
  ASSERT_TRUE(loop);
  std::vector<std::string> order;
  loop->on_loop_end([&] { order.push_back("end hook"); });
  const int code = loop->run([&]() -> std::expected<void, std::string> {
    loop->post([&] {
      loop->request_exit(0);
      // Queued behind the exit: freed at the end, never run.
      loop->post([&] { order.push_back("after exit"); });
    });
    return {};
  });
  // The loop is over while its object still lives, so this work has nowhere left to run.
  loop->post([&] { order.push_back("after the loop"); });
  // Empties this thread's message queue by hand: if either late post had left a message that runs
  // its work, it would run here and show up in order.
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(order, std::vector<std::string>{"end hook"});
}

TEST(WinMainLoop, AFailedSetupEndsWithOneAndNoLoop) {
  auto loop = make_loop();
  ASSERT_TRUE(loop);
  bool posted_ran = false;
  const int code = loop->run([&]() -> std::expected<void, std::string> {
    // Accepted before setup fails, then dropped: run() returns 1 without turning the loop.
    loop->post([&] { posted_ran = true; });
    return std::unexpected(std::string("no tray"));
  });
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(posted_ran);
}

TEST(WinShell, WebWindowsFailWithTheirLineAndTheRestRuns) {
  auto loop = make_loop();
  ASSERT_TRUE(loop);
  WindowsShell shell(*loop);
  WebWindowSpec spec;
  spec.label = "show-1";
  spec.url = "index.html?id=1";
  std::expected<void, std::string> on_main, on_worker;
  const int code = loop->run([&]() -> std::expected<void, std::string> {
    // Setup runs on the main thread, where make_window() refuses at once.
    on_main = shell.make_window(spec);
    // The thread can be detached because run() returns only after the exit it posts as its last
    // step. By then on_worker is written, and the locals it refers to are still alive.
    std::thread([&] {
      on_worker = shell.make_window(spec);
      shell.run_on_main([&] { shell.exit(0); });
    }).detach();
    return {};
  });
  EXPECT_EQ(code, 0);
  ASSERT_FALSE(on_main);
  EXPECT_EQ(on_main.error(), "refused on the main thread (it would freeze the app)");
  ASSERT_FALSE(on_worker);
#ifdef SKYDRIFT_WEBVIEW2_TARGET_VERSION
  // WebView2 built in, with no loader beside this test and no runtime here: the engine's text.
  EXPECT_NE(on_worker.error(), kNoWebWindows);
  // The text begins with the step that failed: loading the DLL, or the call that creates the
  // environment.
  EXPECT_TRUE(on_worker.error().starts_with("WebView2Loader.dll: ") ||
              on_worker.error().starts_with("CreateCoreWebView2EnvironmentWithOptions: "))
      << on_worker.error();
#else
  EXPECT_EQ(on_worker.error(), kNoWebWindows);
#endif
  // A failed make_window() leaves no trace of its label, so there is nothing to find or destroy.
  EXPECT_FALSE(shell.has_window("show-1"));
  EXPECT_FALSE(shell.destroy("show-1"));
  EXPECT_FALSE(shell.web_engine_version());
}

// Not a test of its own (disabled): the next test runs it as its child, another process raising
// a shell event.
TEST(WinShell, DISABLED_ChildRaisesAMenuEvent) {
  // Without the variable the test stops here. That matters when disabled tests are run by hand, as
  // the _Exit below would end the whole test program.
  ASSERT_NE(std::getenv("SKYDRIFT_TEST_SHELL_EVENT_CHILD"), nullptr)
      << "run only by ShellEventsOfOtherProcessesOnlyReachTheWatcher";
  // The event needs a window as its source; without WS_VISIBLE this one does not appear on the
  // screen.
  HWND window = ::CreateWindowExW(0, L"STATIC", L"child", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  nullptr, nullptr);
  ::NotifyWinEvent(EVENT_SYSTEM_MENUSTART, window, OBJID_WINDOW, CHILDID_SELF);
  ::DestroyWindow(window);
  // Ends the child at once, without gtest's summary or static destructors. The parent waits for
  // the process but does not check its exit code.
  std::_Exit(0);
}

// Set before the timer starts and cleared after it is killed, because the procedure uses it
// without a null check.
WindowsShell* deadline_shell = nullptr;  // the timer procedure has no context of its own

TEST(WinShell, ShellEventsOfOtherProcessesOnlyReachTheWatcher) {
  auto loop = make_loop();
  ASSERT_TRUE(loop);
  WindowsShell shell(*loop);
  std::vector<std::uint32_t> seen;
  std::thread::id handler_thread;
  HWND own = ::CreateWindowExW(0, L"STATIC", L"own", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                               nullptr, nullptr);
  PROCESS_INFORMATION child{};
  UINT_PTR deadline = 0;
  const int code = loop->run([&]() -> std::expected<void, std::string> {
    // The handler ends the loop with code 0 on the child's menu start. Other events are only
    // recorded, for the checks after the loop.
    auto watched = shell.watch_shell_events([&](std::uint32_t event) {
      handler_thread = std::this_thread::get_id();
      seen.push_back(event);
      if (event == EVENT_SYSTEM_MENUSTART) shell.exit(0);
    });
    // Makes setup fail, so run() returns 1. No child was started then, and its handles stay null.
    if (!watched) return watched;
    // This process's own event is not another client's.
    ::NotifyWinEvent(EVENT_SYSTEM_MENUEND, own, OBJID_WINDOW, CHILDID_SELF);
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The child is this same executable, told to run the disabled test alone. The path is in
    // quotes as it may contain spaces.
    std::wstring command = L"\"" + std::wstring(self) +
                           L"\" --gtest_also_run_disabled_tests "
                           L"--gtest_filter=WinShell.DISABLED_ChildRaisesAMenuEvent";
    ::SetEnvironmentVariableW(L"SKYDRIFT_TEST_SHELL_EVENT_CHILD", L"1");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // CreateProcessW may write into the command line, so it gets the string's own buffer. The
    // child inherits the environment as it is at this call, which is why the variable is set just
    // before and removed just after.
    const BOOL started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                                          nullptr, nullptr, &startup, &child);
    ::SetEnvironmentVariableW(L"SKYDRIFT_TEST_SHELL_EVENT_CHILD", nullptr);
    if (!started) return std::unexpected(std::string("the child did not start"));
    // A deadline, not a pause: the loop ends at the event or after 20 s.
    deadline_shell = &shell;
    // A timer without a window calls its procedure from this thread's message loop, and only the
    // returned id can stop it. Code 3 tells a timeout from success (0) and from a failed setup
    // (1).
    deadline =
        ::SetTimer(nullptr, 0, 20000, [](HWND, UINT, UINT_PTR, DWORD) { deadline_shell->exit(3); });
    return {};
  });
  ::KillTimer(nullptr, deadline);
  deadline_shell = nullptr;
  ::DestroyWindow(own);
  // Null if the child was never started. Closing the handles does not end a process, so the child
  // first gets up to 10 s to finish.
  if (child.hProcess != nullptr) {
    ::WaitForSingleObject(child.hProcess, 10000);
    ::CloseHandle(child.hProcess);
    ::CloseHandle(child.hThread);
  }
  EXPECT_EQ(code, 0) << "no menu event of the child arrived";
  // This process raised its menu end before the child was started, and the watcher must not have
  // passed it on.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), EVENT_SYSTEM_MENUEND), 0);
  EXPECT_EQ(handler_thread, std::this_thread::get_id());
  // The handler refers to locals that are destroyed before shell, so the watch has to end while
  // they still exist.
  shell.unwatch_shell_events();
}

// The owning window handles with a window on the screen (common/handles.hpp).
TEST(WinHandles, WindowGoesWithItsOwner) {
  HWND raw = nullptr;
  {
    win::UniqueHwnd window(::CreateWindowExW(0, L"STATIC", L"t", WS_POPUP, 0, 0, 1, 1, nullptr,
                                             nullptr, nullptr, nullptr));
    ASSERT_TRUE(window);
    // A plain copy of the handle, to ask about the window after its owner is gone.
    raw = window.get();
    EXPECT_TRUE(::IsWindow(raw));
    // Declared after the window and so destroyed before it, while the window still exists.
    win::WindowDc dc(raw);
    EXPECT_TRUE(dc);
    win::UniqueGdiObject<HBRUSH> brush(::CreateSolidBrush(RGB(1, 2, 3)));
    EXPECT_TRUE(brush);
  }
  EXPECT_FALSE(::IsWindow(raw));
}

TEST(WinMonitors, ScaleFallsBackWhenTheMonitorSaysNothing) {
  struct Case {
    UINT monitor, system;
    double scale;
  };
  // 96 DPI is scale 1. The monitor's own value goes first: 144 / 96 = 1.5. If it is 0 the system's
  // counts, 120 / 96 = 1.25, and if both are 0 the scale is 1.
  for (const Case& c : std::vector<Case>{{144, 96, 1.5}, {0, 120, 1.25}, {0, 0, 1.0}}) {
    EXPECT_DOUBLE_EQ(scale_of_dpi(c.monitor, c.system), c.scale) << c.monitor << " " << c.system;
  }
}

TEST(WinMonitors, TheDesktopsScreenIsThePrimaryWithItsWorkArea) {
  const std::vector<Monitor> all = list_monitors();
  ASSERT_FALSE(all.empty());
  auto primary = find_primary_monitor();
  ASSERT_TRUE(primary) << primary.error();
  // Windows places the primary monitor's top left corner at the origin of the desktop.
  EXPECT_EQ(primary->bounds.x, 0);
  EXPECT_EQ(primary->bounds.y, 0);
  EXPECT_EQ(static_cast<int>(primary->bounds.width), ::GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(static_cast<int>(primary->bounds.height), ::GetSystemMetrics(SM_CYSCREEN));
  // The work area leaves out the taskbar; without one it can be as high as the screen, so equal
  // heights pass.
  EXPECT_LE(primary->work_area.height, primary->bounds.height);
  EXPECT_GT(primary->work_area.height, 0u);
  EXPECT_GT(primary->scale, 0.0);
  EXPECT_FALSE(primary->name.empty());
}

}  // namespace
}  // namespace skydrift::win_shell
