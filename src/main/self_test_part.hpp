// The self-test report's facts from the rest of the app: the build, the panel's state and
// recent opens, the tray icon, the schedule's lines and the app log.
#pragma once

#include "main/app.hpp"
#include "show/self_test_report.hpp"

namespace skydrift {

// Fills every field of `input` that `Shows` does not know. Any thread; takes the `Panel` lock
// for a copy only.
void fill_report_facts(App& app, SelfTestReportInput& input);

}  // namespace skydrift
