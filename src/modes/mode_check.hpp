// The mode check: the schedule check on an accelerated clock, its lines written to
// "Skydrift-modes.txt" and opened, its verdict in the app log. One check at a time.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <skydrift/schedule/check.hpp>
#include <string>
#include <string_view>

#include "sys/report_words.hpp"

namespace skydrift {

struct ModeCheckHooks {
  std::function<double()> wall_clock;                  // seconds since 1970
  std::function<double(double)> local_offset;          // seconds east of UTC at that moment
  std::function<schedule::CheckResult(double t)> run;  // default: check(60, local_offset, t)
  std::function<std::string()> windows_version_text;
  std::function<void(std::string)> log;  // default: the app log
  std::function<std::optional<std::string>()> desktop_folder;
  std::function<std::string()> temp_folder;
  std::function<void(const std::string& path)> open;  // the default handler; errors dropped
  // Runs the check off the caller's thread. Default: a detached thread.
  std::function<void(std::function<void()>)> spawn;
  // The words naming the system's facilities. Default: Windows'.
  const ReportWords* words = nullptr;
};

inline constexpr std::string_view kModeCheckFile = "Skydrift-modes.txt";

// "Skydrift mode check (test build 1.0.0, git cb429b3, built 2026-11-10 19:57 UTC)" from the
// build identity "1.0.0 (git cb429b3, built 2026-11-10 19:57 UTC)".
std::string mode_check_title(std::string_view build_identity);

class ModeCheck {
 public:
  ModeCheck(std::string build_identity, ModeCheckHooks hooks);
  ModeCheck(const ModeCheck&) = delete;
  ModeCheck& operator=(const ModeCheck&) = delete;

  // Starts a check unless one runs; any thread.
  void start();
  bool running() const { return running_.load(); }

 private:
  void run();

  std::string build_identity_;
  ModeCheckHooks hooks_;
  std::atomic<bool> running_{false};
};

}  // namespace skydrift
