/*
 * Builds the schedule's report lines from a set of facts: the driver's own lines first, then four
 * more whose system terms come from the ReportWords table.
 */
#include "modes/schedule_lines.hpp"

#include <fmt/format.h>

#include <skydrift/schedule/driver.hpp>

#include "sys/notification.hpp"

namespace skydrift {

std::vector<std::string> schedule_lines(const ScheduleFacts& facts) {
  // Without a driver this one line is the whole answer; the counts and the notification state are
  // left out.
  if (!facts.driver_status) return {"the schedule is not running"};
  const ReportWords& words = facts.words ? *facts.words : windows_report_words();
  std::vector<std::string> lines = *facts.driver_status;
  lines.push_back(
      fmt::format("shows of the schedule: played {}, skipped (a show on) {}, skipped ({}) {}, not "
                  "played (found late, an unannounced sleep) {}",
                  facts.played, facts.skipped_for_show, words.quiet, facts.skipped_for_quiet,
                  facts.not_played));
  lines.push_back("first frame of a show of the schedule against its moment: " +
                  schedule::lateness_summary(facts.first_frames));
  lines.push_back(fmt::format("{}: {}", words.events, facts.event_summary));
  // A words table may bring its own naming function; without one the shared function names the
  // number.
  const auto name =
      words.notification_state_name ? words.notification_state_name : notification_state_name;
  // A known state prints as its number and name; otherwise the error text stands in the brackets
  // after "unknown".
  const std::string state =
      facts.notification_state
          ? fmt::format("{} ({})", *facts.notification_state, name(*facts.notification_state))
          : fmt::format("unknown ({})", facts.notification_state.error());
  lines.push_back(fmt::format("{}: notification state {}; skip the schedule's shows when quiet: no",
                              words.now, state));
  return lines;
}

}  // namespace skydrift
