/*
 * Checks how a screenshot from before the show and one from the pause become report lines and a
 * verdict on whether the window was see-through. Synthetic screenshots and text masks of 0, 1 and
 * 2 go through agreeing_cells, compare_transparency and transparency_check, and the exact wording
 * of the results is compared. A mask cell counts when its neighbours hold the same digit: pixels
 * under 0 are expected to match the desktop, pixels under 2 to differ from it. The check puts a
 * line about the screenshots before the comparison and repeats the verdict as the last line.
 */
#include "show/transparency.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace skydrift {
namespace {

// A 6 x 25 cell mask over 24 x 100 px: cells of 4 x 4 px. Each row "000222" leaves two
// agreeing empty columns (800 px) and two agreeing car columns (800 px).
constexpr std::uint32_t kCols = 6, kRows = 25, kW = 24, kH = 100;

// The mask is one string, row after row with no separators, so the cell at row r and column c sits
// at r * cols + c.
std::string rows_of(const std::string& row, std::uint32_t rows) {
  std::string mask;
  for (std::uint32_t r = 0; r < rows; ++r) mask += row;
  return mask;
}

// The order here is red, green, blue, while the screenshot bytes run blue, green, red, so filled
// and painted have to swap the outer two.
struct Rgb {
  std::uint8_t r, g, b;
};
// The three channels differ, so a mix-up of red and blue would show in the expected mean RGB (10,
// 20, 30).
constexpr Rgb kDesk{10, 20, 30};

Screenshot filled(Rgb colour, std::uint32_t w = kW, std::uint32_t h = kH) {
  // Four bytes a pixel and no padding between rows. The cast comes first so that the product is
  // computed in size_t, not in 32 bits.
  Screenshot s{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4)};
  for (std::size_t i = 0; i < s.bgrx.size(); i += 4) {
    s.bgrx[i] = colour.b;
    s.bgrx[i + 1] = colour.g;
    s.bgrx[i + 2] = colour.r;
    s.bgrx[i + 3] = 0xAB;  // never read
  }
  return s;
}

// The desktop with `colour` where `where(x, y)` holds.
Screenshot painted(std::function<bool(std::uint32_t, std::uint32_t)> where, Rgb colour) {
  // Fixed at kW x kH; pixels where the predicate is false keep the desktop colour and so count as
  // unchanged.
  Screenshot s = filled(kDesk);
  for (std::uint32_t y = 0; y < kH; ++y)
    for (std::uint32_t x = 0; x < kW; ++x)
      if (where(x, y)) {
        auto* p = s.bgrx.data() + (static_cast<std::size_t>(y) * kW + x) * 4;
        p[0] = colour.b;
        p[1] = colour.g;
        p[2] = colour.r;
      }
  return s;
}

// x 16 and up is columns 4 and 5 of the 4 px cells, the car cells that agree in "000222". Column 3
// (x 12 to 15) borders an empty column, is not compared, and can stay desktop-coloured.
bool car_area(std::uint32_t x, std::uint32_t) {
  return x >= 16;
}

struct CompareCase {
  const char* what;
  std::string mask;
  std::uint32_t cols, rows;
  Screenshot pause;
  // Empty when the mask is refused; otherwise two entries, the empty places first and then the
  // car.
  std::vector<std::string> lines;
  std::string verdict;
};

// The empty places are judged before the car: at exactly 98 % the verdict is NOT TRANSPARENT
// although the car does not differ either, while at 100 % the same car gives CAR NOT SEEN. With no
// pixels on one of the two sides the verdict is UNKNOWN, whatever the other side shows.
TEST(TransparencyComparison, CountsOnlyAgreeingCellsAndGivesTheVerdict) {
  const std::string mask = rows_of("000222", kRows);
  std::string isolated = mask;
  // Index 72 is row 12, column 0, which covers y 48 to 51. It spoils rows 11 to 13 of columns 0
  // and 1: 6 cells of 16 px, so 800 - 96 = 704 px remain.
  isolated[12 * kCols + 0] = '2';  // a car cell alone among empty ones
  // Means are cut off, not rounded: with 8 of 800 px painted (200, 0, 0), red is (792 * 10 + 8 *
  // 200) / 800 = 11.9 and is printed as 11, green 19.8 as 19. A pixel's difference is that of its
  // most different channel, not a sum: (15, 25, 35) is 5 off in each channel and still counts as
  // within 8. The 2 x 2 mask is refused although its length fits.
  const CompareCase cases[] = {
      {"a 2 x 2 mask",
       "0022",
       2,
       2,
       filled(kDesk),
       {},
       "not compared: the mask is 4 cells for 2x2"},
      {"a mask of the wrong length",
       mask.substr(1),
       kCols,
       kRows,
       filled(kDesk),
       {},
       "not compared: the mask is 149 cells for 6x25"},
      {"other characters",
       rows_of("00x222", kRows),
       kCols,
       kRows,
       filled(kDesk),
       {},
       "not compared: the mask holds characters other than 0, 1 and 2"},
      {"all 1",
       rows_of("111111", kRows),
       kCols,
       kRows,
       filled({0, 0, 0}),
       {"empty places (alpha 0): 0 px, same as the desktop 0.00% (diff <= 2), 0.00% (diff <= 8); "
        "mean RGB before - / in the pause -",
        "car (alpha 255): 0 px, differ from the desktop 0.00% (diff > 8)"},
       "UNKNOWN: no clear or no car pixels to compare"},
      {"no uniform car region: every car cell borders an empty one",
       rows_of("000202", kRows),
       kCols,
       kRows,
       painted(car_area, {200, 0, 0}),
       {"empty places (alpha 0): 800 px, same as the desktop 100.00% (diff <= 2), 100.00% (diff "
        "<= 8); mean RGB before (10, 20, 30) / in the pause (10, 20, 30)",
        "car (alpha 255): 0 px, differ from the desktop 0.00% (diff > 8)"},
       "UNKNOWN: no clear or no car pixels to compare"},
      {"identical screenshots",
       mask,
       kCols,
       kRows,
       filled(kDesk),
       {"empty places (alpha 0): 800 px, same as the desktop 100.00% (diff <= 2), 100.00% (diff "
        "<= 8); mean RGB before (10, 20, 30) / in the pause (10, 20, 30)",
        "car (alpha 255): 800 px, differ from the desktop 0.00% (diff > 8)"},
       "CAR NOT SEEN (0.0% of the car differs): the window is invisible, or GDI does not see it"},
      {"the car drawn over a see-through window",
       mask,
       kCols,
       kRows,
       painted(car_area, {200, 0, 0}),
       {"empty places (alpha 0): 800 px, same as the desktop 100.00% (diff <= 2), 100.00% (diff "
        "<= 8); mean RGB before (10, 20, 30) / in the pause (10, 20, 30)",
        "car (alpha 255): 800 px, differ from the desktop 100.00% (diff > 8)"},
       "TRANSPARENT (empty places 100.0% the desktop, the car 100.0% drawn over it)"},
      {"an isolated car cell is never compared, nor are its neighbours",
       isolated,
       kCols,
       kRows,
       painted([](std::uint32_t x,
                  std::uint32_t y) { return car_area(x, y) || (x < 4 && y >= 48 && y < 52); },
               {200, 0, 0}),
       {"empty places (alpha 0): 704 px, same as the desktop 100.00% (diff <= 2), 100.00% (diff "
        "<= 8); mean RGB before (10, 20, 30) / in the pause (10, 20, 30)",
        "car (alpha 255): 800 px, differ from the desktop 100.00% (diff > 8)"},
       "TRANSPARENT (empty places 100.0% the desktop, the car 100.0% drawn over it)"},
      {"99 % of the empty places and half the car",
       mask,
       kCols,
       kRows,
       painted([](std::uint32_t x,
                  std::uint32_t y) { return (x < 8 && y == 0) || (x >= 16 && y < 50); },
               {200, 0, 0}),
       {"empty places (alpha 0): 800 px, same as the desktop 99.00% (diff <= 2), 99.00% (diff <= "
        "8); mean RGB before (10, 20, 30) / in the pause (11, 19, 29)",
        "car (alpha 255): 800 px, differ from the desktop 50.00% (diff > 8)"},
       "UNCLEAR (empty places 99.0% the desktop, car 50.0% differs)"},
      {"exactly 98 %, the rest within 8",
       mask,
       kCols,
       kRows,
       painted([](std::uint32_t x, std::uint32_t y) { return (x < 8 && y < 2) || x >= 16; },
               {15, 25, 35}),
       {"empty places (alpha 0): 800 px, same as the desktop 98.00% (diff <= 2), 100.00% (diff <= "
        "8); mean RGB before (10, 20, 30) / in the pause (10, 20, 30)",
        "car (alpha 255): 800 px, differ from the desktop 0.00% (diff > 8)"},
       "NOT TRANSPARENT (2.0% of the empty places differ from the desktop, mean RGB (10, 20, 30))"},
      {"an opaque window: the empty places black",
       mask,
       kCols,
       kRows,
       painted([](std::uint32_t x, std::uint32_t) { return x < 16; }, {0, 0, 0}),
       {"empty places (alpha 0): 800 px, same as the desktop 0.00% (diff <= 2), 0.00% (diff <= 8); "
        "mean RGB before (10, 20, 30) / in the pause (0, 0, 0)",
        "car (alpha 255): 800 px, differ from the desktop 0.00% (diff > 8)"},
       "NOT TRANSPARENT (100.0% of the empty places differ from the desktop, mean RGB (0, 0, 0))"},
  };
  const Screenshot before = filled(kDesk);
  for (const auto& c : cases) {
    const auto result = compare_transparency(before, c.pause, kW, kH, c.mask, c.cols, c.rows);
    // EXPECT rather than ASSERT lets the remaining cases run after a failure; c.what tells which
    // one failed.
    EXPECT_EQ(result.lines, c.lines) << c.what;
    EXPECT_EQ(result.verdict, c.verdict) << c.what;
  }
}

// Pins down the exact limits: 3 is no longer the same under "<= 2", 8 still is under "<= 8", and 9
// counts as a difference.
TEST(TransparencyComparison, TheThresholdsLieBetweenTwoAndThreeAndBetweenEightAndNine) {
  // Empty places: half differ by exactly 3, half by exactly 9; the car: half by exactly 8, half
  // by exactly 9.
  Screenshot pause = filled(kDesk);
  for (std::uint32_t y = 0; y < kH; ++y)
    for (std::uint32_t x = 0; x < kW; ++x) {
      // Each 4 px band is one mask column. x 8 to 15 lies in the border columns 2 and 3, which are
      // not compared, so its 0 has no effect. Only blue changes, which gives a mean of 30 + (3 +
      // 9) / 2 = 36 in the empty places.
      const int diff = x < 4 ? 3 : x < 8 ? 9 : x < 16 ? 0 : x < 20 ? 8 : 9;
      pause.bgrx[(static_cast<std::size_t>(y) * kW + x) * 4] =
          static_cast<std::uint8_t>(kDesk.b + diff);
    }
  const auto result =
      compare_transparency(filled(kDesk), pause, kW, kH, rows_of("000222", kRows), kCols, kRows);
  EXPECT_EQ(result.lines,
            (std::vector<std::string>{
                "empty places (alpha 0): 800 px, same as the desktop 0.00% (diff <= 2), 50.00% "
                "(diff <= 8); mean RGB before (10, 20, 30) / in the pause (10, 20, 36)",
                "car (alpha 255): 800 px, differ from the desktop 50.00% (diff > 8)"}));
}

// Column of x is (x + 0.5) * 6 / 25 rounded down: x 4 gives 1.08 and so column 1, while its left
// edge gives 0.96 and column 0. Hence 8 px a row over 110 rows, 880 px on each side.
TEST(TransparencyComparison, APixelBelongsToTheCellItsCentreLiesIn) {
  // 25 px over 6 columns: with the centres, columns 0 and 1 hold x 0..7 (8 px a row) and
  // columns 4 and 5 hold x 17..24; by the pixels' left edges column 0 would take x 4 as well.
  // 110 px over 25 rows is no whole number of pixels a cell either.
  constexpr std::uint32_t w = 25, h = 110;
  const auto result = compare_transparency(filled(kDesk, w, h), filled(kDesk, w, h), w, h,
                                           rows_of("000222", kRows), kCols, kRows);
  EXPECT_EQ(result.lines,
            (std::vector<std::string>{
                "empty places (alpha 0): 880 px, same as the desktop 100.00% (diff <= 2), 100.00% "
                "(diff <= 8); mean RGB before (10, 20, 30) / in the pause (10, 20, 30)",
                "car (alpha 255): 880 px, differ from the desktop 0.00% (diff > 8)"}));
  // Rows by their centres: of a car in the last three rows and columns of cells, rows 23 and 24
  // of columns 4 and 5 agree; they hold y 101..105 and 106..109 (by the top edges row 23 would
  // start at 102), over x 17..24.
  const auto corner =
      compare_transparency(filled(kDesk, w, h), filled(kDesk, w, h), w, h,
                           rows_of("111111", kRows - 3) + rows_of("111222", 3), kCols, kRows);
  // Stops here on a wrong count, since the next line indexes lines[1]. The expected 72 px are 8
  // columns by 9 rows; counting rows by their top edges would give 64.
  ASSERT_EQ(corner.lines.size(), 2u);
  EXPECT_EQ(corner.lines[1], "car (alpha 255): 72 px, differ from the desktop 0.00% (diff > 8)");
}

// Both screenshots must have the stated size. One of half the height gives a verdict with both
// sizes and no lines, before any pixel is compared.
TEST(TransparencyComparison, ScreenshotsOfAnotherSizeAreNotRead) {
  const std::string mask = rows_of("000222", kRows);
  const auto result =
      compare_transparency(filled(kDesk), filled(kDesk, kW, kH / 2), kW, kH, mask, kCols, kRows);
  EXPECT_TRUE(result.lines.empty());
  EXPECT_EQ(result.verdict, "not compared: the screenshots are 24x100 and 24x50 for 24x100");
}

// A cell keeps its digit if every neighbour, diagonal ones included, holds the same one, and
// otherwise becomes 1. Neighbours beyond the grid do not count against it, so the corner at row 0,
// column 0 stays 0, while column 1 turns to 1 because of the 2 diagonally below it.
TEST(TransparencyComparison, OnlyCellsInsideUniformRegionsAgree) {
  // An isolated 2 and an isolated 0, and the grid's edges with fewer neighbours.
  EXPECT_EQ(agreeing_cells("00000"
                           "00200"
                           "00000"
                           "22222"
                           "22222"
                           "22022",
                           5, 6),
            "01110"
            "01110"
            "11111"
            "11111"
            "21112"
            "21112");
}

// The order of the checks shows where several apply: with no before screenshot and a failed pause
// one, the failure is reported, not the missing screenshot.
TEST(TransparencyCheck, FirstCaseThatAppliesAndTheLastLine) {
  const std::string mask = rows_of("000222", kRows);
  const Rect place{100, 50, kW, kH};
  const std::string first =
      "screenshots: GDI BitBlt of the window's 24x100 px, before the show and at 11.200 s (18 ms)";
  struct Case {
    const char* what;
    Rect used;
    // Three states: nullopt when none was taken, an error text when taking it failed, or the
    // screenshot itself.
    std::optional<std::expected<Screenshot, std::string>> before;
    std::expected<Screenshot, std::string> pause;
    std::string verdict;
    // Two for a check that stops early, the screenshots line and the verdict; four when the two
    // comparison lines come between them.
    std::size_t lines;
  };
  const Case cases[] = {
      {"no before screenshot", place, std::nullopt, filled(kDesk),
       "not compared: no screenshot before the show", 2},
      {"the before screenshot failed", place, std::unexpected(std::string("no X display")),
       filled(kDesk), "not compared: screenshot failed: no X display", 2},
      {"the pause screenshot failed", place, filled(kDesk),
       std::unexpected(std::string("XGetImage failed")),
       "not compared: screenshot failed: XGetImage failed", 2},
      {"neither screenshot", place, std::nullopt, std::unexpected(std::string("XGetImage failed")),
       "not compared: screenshot failed: XGetImage failed", 2},
      {"a window moved after the before screenshot",
       {130, 50, kW, kH},
       filled(kDesk),
       filled(kDesk),
       "not compared: the window is at Rect { x: 130, y: 50, w: 24, h: 100 }, the desktop was "
       "taken at Rect { x: 100, y: 50, w: 24, h: 100 }",
       2},
      {"compared", place, filled(kDesk), painted(car_area, {200, 0, 0}),
       "TRANSPARENT (empty places 100.0% the desktop, the car 100.0% drawn over it)", 4},
  };
  for (const auto& c : cases) {
    // The first rectangle is where the window is now, the second where the desktop was taken;
    // swapping them would swap the two in the moved-window verdict. 11.2 is printed as 11.200 s
    // and 17.6 as 18 ms.
    TransparencyInput in{c.used,      place, 11.2,  17.6,  c.before,
                         c.pause,     mask,  kCols, kRows, &windows_report_words(),
                         std::nullopt};
    const auto result = transparency_check(in);
    EXPECT_EQ(result.verdict, c.verdict) << c.what;
    // ASSERT, because front() and back() on an empty vector are undefined; a wrong count therefore
    // ends the whole test, not just this case.
    ASSERT_EQ(result.lines.size(), c.lines) << c.what;
    EXPECT_EQ(result.lines.front(), first) << c.what;
    EXPECT_EQ(result.lines.back(), "verdict: " + c.verdict) << c.what;
  }
}

// The same check with the other set of words and a compositor given. Identical screenshots lead to
// CAR NOT SEEN, the verdict that names the capture method.
TEST(TransparencyCheck, OnLinuxTheLinesNameXGetImageAndTheCompositor) {
  const Rect place{100, 50, kW, kH};
  const std::string mask = rows_of("000222", kRows);
  TransparencyInput in{place,
                       place,
                       11.2,
                       17.6,
                       filled(kDesk),
                       filled(kDesk),
                       mask,
                       kCols,
                       kRows,
                       &linux_report_words(),
                       "xcompmgr (the owner of _NET_WM_CM_S0)"};
  const auto result = transparency_check(in);
  // One more than in a compared case without a compositor: its line goes in second place, ahead of
  // the comparison.
  ASSERT_EQ(result.lines.size(), 5u);
  EXPECT_EQ(result.lines[0],
            "screenshots: XGetImage of the root window, the area of the window's 24x100 px, before "
            "the show and at 11.200 s (18 ms)");
  EXPECT_EQ(result.lines[1], "compositor: xcompmgr (the owner of _NET_WM_CM_S0)");
  EXPECT_EQ(result.verdict,
            "CAR NOT SEEN (0.0% of the car differs): the window is invisible, or XGetImage does "
            "not see it");
}

}  // namespace
}  // namespace skydrift
