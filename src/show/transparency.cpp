/*
 * Judges from two screenshots whether the desktop shows through the window. transparency_check
 * settles the cases where no comparison is possible, then hands both pictures to
 * compare_transparency. That thins the mask with agreeing_cells, counts pixels under the cells
 * that remain and turns their percentages into a verdict. No state is kept between calls.
 */
#include "show/transparency.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace skydrift {

namespace {

// With fewer than three cells on a side, no cell would have neighbours on both sides.
constexpr std::uint32_t kSmallestMask = 3;

// same2 is a subset of same8, since both count empty pixels under a rising limit. The sums need 64
// bits: 255 per pixel would overflow 32 bits at about 16.8 million pixels.
struct Counts {
  std::uint64_t empty = 0, same2 = 0, same8 = 0, car = 0, differing = 0;
  std::array<std::uint64_t, 3> before_sum{}, pause_sum{};  // B, G, R
};

// An empty whole gives 0 rather than NaN, because the count lines are printed even when a kind of
// pixel is absent.
double percent(std::uint64_t part, std::uint64_t whole) {
  return whole == 0 ? 0.0 : static_cast<double>(part) * 100.0 / static_cast<double>(whole);
}

// The sums are in B, G, R order, so the indexes run backwards to print RGB. Division truncates:
// sums {10, 20, 35} over 10 pixels print (3, 2, 1).
std::string mean_rgb(const std::array<std::uint64_t, 3>& sum, std::uint64_t count) {
  if (count == 0) return "-";
  return fmt::format("({}, {}, {})", sum[2] / count, sum[1] / count, sum[0] / count);
}

// The buffer may be longer than needed but not shorter, which keeps the pixel loop inside it.
bool fits(const Screenshot& shot, std::uint32_t w, std::uint32_t h) {
  return shot.width == w && shot.height == h &&
         shot.bgrx.size() >= static_cast<std::size_t>(w) * h * 4;
}

}  // namespace

std::string rect_debug_text(const Rect& rect) {
  return fmt::format("Rect {{ x: {}, y: {}, w: {}, h: {} }}", rect.x, rect.y, rect.width,
                     rect.height);
}

// Reads the untouched mask and writes to a copy, so a border spreads by exactly one cell. Three
// rows of "0022" become three rows of "0112".
std::string agreeing_cells(std::string_view mask, std::uint32_t cols, std::uint32_t rows) {
  std::string agreed(mask.size(), '1');
  for (std::uint32_t r = 0; r < rows; ++r) {
    for (std::uint32_t c = 0; c < cols; ++c) {
      const char cell = mask[static_cast<std::size_t>(r) * cols + c];
      bool uniform = true;
      // Neighbours are clamped at the mask's edges, so an edge cell is judged by those it has. The
      // break leaves only the inner loop; `uniform` in this condition stops the outer one.
      for (std::uint32_t nr = r == 0 ? 0 : r - 1; uniform && nr <= std::min(r + 1, rows - 1); ++nr)
        for (std::uint32_t nc = c == 0 ? 0 : c - 1; nc <= std::min(c + 1, cols - 1); ++nc)
          if (mask[static_cast<std::size_t>(nr) * cols + nc] != cell) {
            uniform = false;
            break;
          }
      if (uniform) agreed[static_cast<std::size_t>(r) * cols + c] = cell;
    }
  }
  return agreed;
}

TransparencyResult compare_transparency(const Screenshot& before, const Screenshot& pause,
                                        std::uint32_t w, std::uint32_t h, std::string_view mask,
                                        std::uint32_t cols, std::uint32_t rows,
                                        const ReportWords& words) {
  // Must come before agreeing_cells, which indexes the mask by cols and rows without checking its
  // length.
  if (rows < kSmallestMask || cols < kSmallestMask ||
      mask.size() != static_cast<std::size_t>(rows) * cols) {
    return {{},
            fmt::format("not compared: the mask is {} cells for {}x{}", mask.size(), cols, rows)};
  }
  if (mask.find_first_not_of("012") != std::string_view::npos) {
    return {{}, "not compared: the mask holds characters other than 0, 1 and 2"};
  }
  if (!fits(before, w, h) || !fits(pause, w, h)) {
    return {{},
            fmt::format("not compared: the screenshots are {}x{} and {}x{} for {}x{}", before.width,
                        before.height, pause.width, pause.height, w, h)};
  }
  const std::string agreed = agreeing_cells(mask, cols, rows);
  // The cell of each column, worked out once per screenshot rather than per pixel.
  std::vector<std::uint32_t> cell_col(w);
  // Uses the pixel's centre: with 10 pixels over 4 columns, x = 1 gives 0.6, cell 0, and x = 2
  // gives 1.0, cell 1. The min keeps the index in the last column.
  for (std::uint32_t x = 0; x < w; ++x)
    cell_col[x] =
        std::min<std::uint32_t>(static_cast<std::uint32_t>((x + 0.5) * cols / w), cols - 1);
  Counts n;
  for (std::uint32_t y = 0; y < h; ++y) {
    const auto row =
        std::min<std::uint32_t>(static_cast<std::uint32_t>((y + 0.5) * rows / h), rows - 1);
    const char* cells = agreed.data() + static_cast<std::size_t>(row) * cols;
    const std::size_t line = static_cast<std::size_t>(y) * w * 4;
    for (std::uint32_t x = 0; x < w; ++x) {
      const char cell = cells[cell_col[x]];
      // Skips cells that were '1' already and those bordering a different cell, where an edge
      // could blur the result.
      if (cell == '1') continue;
      const std::uint8_t* a = before.bgrx.data() + line + static_cast<std::size_t>(x) * 4;
      const std::uint8_t* b = pause.bgrx.data() + line + static_cast<std::size_t>(x) * 4;
      int diff = 0;
      // The largest difference of the three colour channels; the fourth byte is ignored. (10, 20,
      // 30) against (12, 20, 25) gives 5, which counts in same8 but not in same2.
      for (int k = 0; k < 3; ++k) diff = std::max(diff, std::abs(int{a[k]} - int{b[k]}));
      if (cell == '0') {
        ++n.empty;
        if (diff < 3) ++n.same2;
        if (diff < 9) ++n.same8;
        for (int k = 0; k < 3; ++k) {
          n.before_sum[k] += a[k];
          n.pause_sum[k] += b[k];
        }
      } else if (cell == '2') {
        ++n.car;
        if (diff > 8) ++n.differing;
      }
    }
  }
  const double e = percent(n.same2, n.empty);
  const double e8 = percent(n.same8, n.empty);
  const double c = percent(n.differing, n.car);
  std::string verdict;
  // Comes first because percent returns 0 for a missing kind, which the later cases would take for
  // a measurement. A zero width or height also ends here.
  if (n.empty == 0 || n.car == 0) {
    verdict = "UNKNOWN: no clear or no car pixels to compare";
  } else if (e > 98 && c < 20) {
    verdict = fmt::format(
        "CAR NOT SEEN ({:.1f}% of the car differs): the window is invisible, or {} does not see "
        "it",
        c, words.screenshot_short);
  } else if (e > 98 && c > 80) {
    // For example, 985 of 1000 empty pixels unchanged is 98.5%, and 170 of 200 car pixels changed
    // is 85%, so both limits are passed.
    verdict = fmt::format(
        "TRANSPARENT (empty places {:.1f}% the desktop, the car {:.1f}% drawn over it)", e, c);
  } else if (e <= 98) {
    verdict = fmt::format(
        "NOT TRANSPARENT ({:.1f}% of the empty places differ from the desktop, mean RGB {})",
        100 - e, mean_rgb(n.pause_sum, n.empty));
  } else {
    // Left for empty places above 98% with the car from 20% to 80% inclusive.
    verdict = fmt::format("UNCLEAR (empty places {:.1f}% the desktop, car {:.1f}% differs)", e, c);
  }
  std::vector<std::string> lines;
  lines.push_back(
      fmt::format("empty places (alpha 0): {} px, same as the desktop {:.2f}% (diff <= 2), {:.2f}% "
                  "(diff <= 8); "
                  "mean RGB before {} / in the pause {}",
                  n.empty, e, e8, mean_rgb(n.before_sum, n.empty), mean_rgb(n.pause_sum, n.empty)));
  lines.push_back(
      fmt::format("car (alpha 255): {} px, differ from the desktop {:.2f}% (diff > 8)", n.car, c));
  return {std::move(lines), std::move(verdict)};
}

TransparencyResult transparency_check(const TransparencyInput& in) {
  TransparencyResult out;
  const ReportWords& words = in.words ? *in.words : windows_report_words();
  out.lines.push_back(fmt::format(
      "screenshots: {} of the window's {}x{} px, before the show and at {:.3f} "
      "s ({:.0f} ms)",
      words.screenshot, in.used.width, in.used.height, in.media_time, in.screenshot_ms));
  if (in.compositor) out.lines.push_back("compositor: " + *in.compositor);
  // Requires a pause screenshot, so when both are missing the pause's error is reported below
  // instead.
  if (!in.before && in.pause) {
    out.verdict = "not compared: no screenshot before the show";
  } else if (in.before && !*in.before) {
    out.verdict = "not compared: screenshot failed: " + in.before->error();
  } else if (!in.pause) {
    out.verdict = "not compared: screenshot failed: " + in.pause.error();
  } else if (in.used != in.place) {
    // Pixels are compared at equal offsets, so a moved or resized window would be set against the
    // wrong part of the desktop.
    out.verdict = fmt::format("not compared: the window is at {}, the desktop was taken at {}",
                              rect_debug_text(in.used), rect_debug_text(in.place));
  } else {
    // The cases above guarantee that both screenshots hold pixels, which these dereferences rely
    // on.
    auto compared = compare_transparency(**in.before, *in.pause, in.used.width, in.used.height,
                                         in.mask, in.cols, in.rows, words);
    for (auto& line : compared.lines) out.lines.push_back(std::move(line));
    out.verdict = std::move(compared.verdict);
  }
  out.lines.push_back("verdict: " + out.verdict);
  return out;
}

}  // namespace skydrift
