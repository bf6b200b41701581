/*
 * Records how late or early a show's first frame came, under a lock that is released before the
 * line goes to the app log.
 */
#include "modes/first_frames.hpp"

#include <fmt/format.h>

#include "modes/app_log.hpp"

namespace skydrift {

void FirstFrames::note(double moment, double first_frame_wall) {
  // Both times are in seconds: 10.0 and 10.025 give +25 ms, late; a minus sign means early.
  const double d = (first_frame_wall - moment) * 1000;
  {
    std::lock_guard lock(mutex_);
    values_.push_back(d);
    if (values_.size() > kKept) values_.pop_front();
  }
  app_log().append(fmt::format("first frame: {:+.0f} ms from the moment of the schedule", d));
}

std::vector<double> FirstFrames::values() const {
  std::lock_guard lock(mutex_);
  return {values_.begin(), values_.end()};
}

FirstFrames& first_frames() {
  static FirstFrames record;
  return record;
}

void note_first_frame(double moment, double first_frame_wall) {
  first_frames().note(moment, first_frame_wall);
}

}  // namespace skydrift
