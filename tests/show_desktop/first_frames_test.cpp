// The first-frame record: the line each first frame writes, and the last 50 values kept.
#include "modes/first_frames.hpp"

#include <gtest/gtest.h>

#include <string>

#include "modes/app_log.hpp"

namespace skydrift {
namespace {

// Drops everything up to and including the first space of the newest log line. A line without a
// space comes back whole, since npos + 1 wraps to 0.
std::string last_message() {
  const auto lines = app_log().all_lines();
  if (lines.empty()) return {};
  return lines.back().substr(lines.back().find(' ') + 1);
}

TEST(FirstFrames, WritesTheSignedDistanceFromTheMomentInMilliseconds) {
  struct Case {
    double moment, wall;
    const char* line;
  };
  const Case cases[] = {
      {1000.0, 1000.0123, "first frame: +12 ms from the moment of the schedule"},
      {1000.0, 999.9934, "first frame: -7 ms from the moment of the schedule"},
      {1000.0, 1000.0, "first frame: +0 ms from the moment of the schedule"},
      {1000.0, 1001.5, "first frame: +1500 ms from the moment of the schedule"},
  };
  FirstFrames record;
  for (const auto& c : cases) {
    record.note(c.moment, c.wall);
    EXPECT_EQ(last_message(), c.line);
  }
  // The record keeps the unrounded value: 999.9934 - 1000 is -6.6 ms, though its line says -7.
  ASSERT_EQ(record.values().size(), 4u);
  EXPECT_NEAR(record.values()[1], -6.6, 0.01);
}

TEST(FirstFrames, KeepsTheLastFifty) {
  FirstFrames record;
  // Notes 0 to 59 ms in order, so the ten oldest must go: 10 is left in front and 59 at the back.
  for (int i = 0; i < 60; ++i) record.note(0, i / 1000.0);
  const auto kept = record.values();
  ASSERT_EQ(kept.size(), FirstFrames::kKept);
  EXPECT_NEAR(kept.front(), 10, 1e-9);
  EXPECT_NEAR(kept.back(), 59, 1e-9);
}

}  // namespace
}  // namespace skydrift
