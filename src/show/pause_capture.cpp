// The page's pause_capture: the screen in the video's pause against the desktop taken before
// the show, with the taskbar's place in the stacking order at that moment.
#include <fmt/format.h>

#include <utility>

#include "show/shows.hpp"
#include "show/transparency.hpp"

namespace skydrift {

// Works in three locked steps with the slow work between them: copy the place and window, take the
// screenshot, collect the earlier desktop, run the check, store the result. The show can end or be
// replaced whenever the lock is free, so each step compares the id again and drops the work if it
// differs.
void Shows::pause_capture(std::uint64_t id, const std::string& mask, std::uint32_t cols,
                          std::uint32_t rows, double media_time) {
  Rect place;
  NativeWindow hwnd = 0;
  {
    std::lock_guard lock(mutex_);
    if (!current_ || current_->id != id || !current_->place) return;
    place = *current_->place;
    hwnd = current_->hwnd;
  }
  const auto rect = hwnd != 0 ? facts_.window_rect(hwnd) : std::nullopt;
  // The window's real rectangle is preferred; the planned place serves when there is no window, no
  // answer or an empty rectangle.
  const Rect used = rect && rect->width != 0 && rect->height != 0 ? *rect : place;
  const auto started = ShowClock::now();
  auto pause = facts_.screenshot(used);
  const double screenshot_ms =
      std::chrono::duration<double, std::milli>(ShowClock::now() - started).count();
  // Asked right after the screenshot, so that the stacking order belongs to the same moment as the
  // picture.
  const bool taskbar_over_car = hwnd != 0 && facts_.taskbar_above(hwnd);

  TransparencyInput input{.used = used,
                          .place = place,
                          .media_time = media_time,
                          .screenshot_ms = screenshot_ms,
                          .before = std::nullopt,
                          .pause = std::move(pause),
                          .mask = mask,
                          .cols = cols,
                          .rows = rows,
                          .words = &words(),
                          .compositor = facts_.compositor()};
  {
    std::lock_guard lock(mutex_);
    if (!current_ || current_->id != id) return;
    // The earlier desktop, or the error from taking it, is moved out and cleared, so it serves one
    // capture: a second one for the same show runs with before left as nullopt.
    if (current_->desktop_before) {
      input.before = std::move(*current_->desktop_before);
    } else if (current_->desktop_before_error) {
      input.before = std::unexpected(std::move(*current_->desktop_before_error));
    }
    current_->desktop_before.reset();
    current_->desktop_before_error.reset();
  }
  TransparencyResult result = transparency_check(input);

  std::lock_guard lock(mutex_);
  if (!current_ || current_->id != id) return;
  current_->transparency_lines = std::move(result.lines);
  current_->transparency_verdict = std::move(result.verdict);
  current_->taskbar_over_car = taskbar_over_car;
}

}  // namespace skydrift
