// The schedule's part of the self-test report: the driver's status, what became of the
// schedule's shows, their first frames, the system events and the notification state.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "sys/report_words.hpp"

namespace skydrift {

struct ScheduleFacts {
  std::optional<std::vector<std::string>> driver_status;  // none: no driver (yet)
  std::uint32_t played = 0, skipped_for_show = 0, skipped_for_quiet = 0, not_played = 0;
  std::vector<double> first_frames;  // ms from the moment, oldest first
  std::string event_summary;         // EventCounts::summary
  std::expected<std::uint32_t, std::string> notification_state;
  const ReportWords* words = &windows_report_words();
};

std::vector<std::string> schedule_lines(const ScheduleFacts& facts);

}  // namespace skydrift
