// The transparency check: the pause screenshot against the desktop before the show, compared
// only where the page's alpha mask says a cell and all its neighbours are empty or car.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system_facts.hpp"
#include "platform/types.hpp"
#include "sys/report_words.hpp"

namespace skydrift {

struct TransparencyResult {
  std::vector<std::string> lines;  // the two count lines; none when nothing was compared
  std::string verdict;
};

// "Rect { x: 129, y: 0, w: 1662, h: 1080 }"
std::string rect_debug_text(const Rect& rect);

// The mask with every cell that is "1" or borders a different cell turned into "1". The mask
// must be cols x rows characters.
std::string agreeing_cells(std::string_view mask, std::uint32_t cols, std::uint32_t rows);

// Compares two w x h screenshots (B, G, R, x) under the mask. Screenshots of another size
// than w x h are not read past their ends: they give a "not compared: " verdict.
TransparencyResult compare_transparency(const Screenshot& before, const Screenshot& pause,
                                        std::uint32_t w, std::uint32_t h, std::string_view mask,
                                        std::uint32_t cols, std::uint32_t rows,
                                        const ReportWords& words = windows_report_words());

// The whole check after the pause screenshot: the first line, the compositor's line when the
// platform names one, the verdict by the first case that applies, the comparison's lines, the
// last line "verdict: {}".
struct TransparencyInput {
  Rect used;   // the window's rectangle, or the place
  Rect place;  // where the desktop was taken
  double media_time = 0;
  double screenshot_ms = 0;
  // unset: no before screenshot; else the pixels or the error text
  std::optional<std::expected<Screenshot, std::string>> before;
  std::expected<Screenshot, std::string> pause;
  std::string_view mask;
  std::uint32_t cols = 0;
  std::uint32_t rows = 0;
  const ReportWords* words = &windows_report_words();
  std::optional<std::string> compositor;  // SystemFacts::compositor
};
TransparencyResult transparency_check(const TransparencyInput& input);

}  // namespace skydrift
