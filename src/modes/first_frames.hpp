// The first frames of the schedule's shows: how far each came from its moment (ms, the last
// 50, for the mode check), each also told in the app log.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

namespace skydrift {

class FirstFrames {
 public:
  static constexpr std::size_t kKept = 50;

  // d = (first_frame_wall - moment) * 1000: the app log gets
  // "first frame: {:+.0f} ms from the moment of the schedule" and d is kept. Any thread.
  void note(double moment, double first_frame_wall);
  // The kept values, oldest first.
  std::vector<double> values() const;

 private:
  mutable std::mutex mutex_;
  std::deque<double> values_;
};

// The process's record, created empty on first use.
FirstFrames& first_frames();

// `Shows`' hook: first_frames().note.
void note_first_frame(double moment, double first_frame_wall);

}  // namespace skydrift
