/*
 * Runs the schedule check on a worker and turns its result into a titled text report and a
 * one-line verdict in the log. The constructor gives each empty function hook a default, so the
 * methods call hooks without testing them. start() claims the running_ flag and hands run() to the
 * spawn hook; run() gives the flag back once the report has been written and passed to the open
 * hook. The object must outlive that worker, which works through this.
 */
#include "modes/mode_check.hpp"

#include <fmt/format.h>

#include <exception>
#include <thread>
#include <utility>

#include "modes/app_log.hpp"
#include "modes/report_file.hpp"

namespace skydrift {

std::string mode_check_title(std::string_view build_identity) {
  const auto open = build_identity.find(" (");
  if (open == std::string_view::npos)
    return fmt::format("Skydrift mode check (test build {})", build_identity);
  // The identity's own closing bracket ends the title: "1.0.0 (git x)" is cut at index 5 into
  // "1.0.0" and "git x)".
  return fmt::format("Skydrift mode check (test build {}, {}", build_identity.substr(0, open),
                     build_identity.substr(open + 2));
}

ModeCheck::ModeCheck(std::string build_identity, ModeCheckHooks hooks)
    : build_identity_(std::move(build_identity)), hooks_(std::move(hooks)) {
  if (!hooks_.log) hooks_.log = [](const std::string& line) { app_log().append(line); };
  if (!hooks_.wall_clock) hooks_.wall_clock = schedule::wall_clock;
  if (!hooks_.local_offset) hooks_.local_offset = schedule::system_local_offset;
  // Must come after local_offset has its default, since the lambda keeps a copy of it.
  if (!hooks_.run) {
    hooks_.run = [offset = hooks_.local_offset](double t) {
      return schedule::check(60, offset, t);
    };
  }
  if (!hooks_.windows_version_text) hooks_.windows_version_text = [] { return std::string(); };
  if (!hooks_.desktop_folder) hooks_.desktop_folder = [] { return std::optional<std::string>(); };
  if (!hooks_.temp_folder) hooks_.temp_folder = [] { return std::string("/tmp"); };
  if (!hooks_.open) hooks_.open = [](const std::string&) {};
  if (!hooks_.spawn) hooks_.spawn = [](std::function<void()> job) { std::thread(job).detach(); };
}

void ModeCheck::start() {
  // exchange returns the former value, so of several callers at once a single one sees false and
  // goes on.
  if (running_.exchange(true)) return;
  try {
    hooks_.spawn([this] { run(); });
  } catch (const std::exception& e) {
    hooks_.log(fmt::format("mode check: a worker thread: {}", e.what()));
    // run() will not happen, so the claim is given back here; otherwise later calls of start()
    // would return at once.
    running_.store(false);
  }
}

void ModeCheck::run() {
  // One moment serves the check, the offset and the start time in the report.
  const double t = hooks_.wall_clock();
  const auto result = hooks_.run(t);
  const double offset = hooks_.local_offset(t);
  std::string text = mode_check_title(build_identity_) + "\n";
  const ReportWords& words = hooks_.words ? *hooks_.words : windows_report_words();
  text += fmt::format("{}: {}; started {}\n", words.system_label, hooks_.windows_version_text(),
                      schedule::time_with_millis_text(t, offset));
  for (const auto& line : result.lines) text += line + "\n";
  hooks_.log(fmt::format("mode check: {}", result.ok ? "all OK" : "SOMETHING IS WRONG"));
  write_and_open(hooks_.desktop_folder(), hooks_.temp_folder(), kModeCheckFile, text, hooks_.open,
                 [this](const std::string& line) { hooks_.log("mode check: " + line); });
  running_.store(false);
}

}  // namespace skydrift
