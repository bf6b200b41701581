// The in-process harness of the desktop tests: a MainLoop on the test's main thread, a
// LinuxShell on it, the scenario on a worker; page calls recorded; a few X11 and /proc looks.
#pragma once

// gtest before Xlib: Xlib's macros (None, Bool) would break gtest's headers.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
// clang-format on

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "../support/processes.hpp"
#include "../support/x_window.hpp"
#include "platform/linux/shell/linux_shell.hpp"

namespace skydrift::linux_shell::testing {

using namespace std::chrono_literals;

// Generous: the tests run on a loaded two-core machine.
inline constexpr auto kPatience = 20s;

struct RecordedCall {
  std::string label;
  std::string command;
  std::string args_json;
  bool bytes = false;
};

class PageCalls {
 public:
  // Answers one command; the default answer is null, at once on the main thread.
  void answer(const std::string& command, std::function<void(PageCall)> responder);
  void take(PageCall call);  // the shell's page-call handler
  // The next not yet waited-for call of `command`.
  std::optional<RecordedCall> wait_for(const std::string& command,
                                       std::chrono::milliseconds timeout = kPatience);

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<RecordedCall> calls_;
  std::map<std::string, std::size_t> seen_;
  std::map<std::string, std::function<void(PageCall)>> responders_;
};

struct Harness {
  MainLoop& loop;
  LinuxShell& shell;
  PageCalls& calls;
};

// Test pages under "test/" (the rest from the real bundle): "test/blank.html" says
// "loaded" with {marker, href} once its script has run; "test/data.txt" is "hello";
// "test/video.html?src=URL&muted=0|1&until=S" fetches URL, plays it from memory (a data: URL)
// and says "video" with {frames, wall, media, width, height} once S seconds (default 2) of
// media time have been shown (wall: the seconds that took), or with {ended}, {error} or
// {late} (40 s) added.
AssetLookup test_assets();
// Serves the file at `path` as the asset `name` (under "test/") from now on.
void add_test_file(const std::string& name, const std::string& path);

// Runs `scenario` on a worker with a fresh loop and shell; returns when the loop has ended.
void run_on_desktop(const std::function<void(Harness&)>& scenario);

// A window spec for a test page.
WebWindowSpec page_window(const std::string& label, const std::string& page = "test/blank.html");

// Evaluates `script` in the page and waits for the call `command` it makes.
std::optional<RecordedCall> ask_page(Harness& harness, const std::string& label,
                                     const std::string& script, const std::string& command);

// The X side, on a connection of the test's own.
using skydrift::testing::x_stacking;
using skydrift::testing::x_window_facts;
using skydrift::testing::XWindowFacts;

using skydrift::testing::web_engine_processes;

// Polls `done` every 50 ms until it holds or `timeout` passes.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = kPatience);

}  // namespace skydrift::linux_shell::testing
