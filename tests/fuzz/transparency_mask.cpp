// The transparency comparison on any mask and grid over small screenshots of any size: it
// answers with a verdict, never reads past the pixels, and compares only a mask that fits.
#include <algorithm>

#include "fuzz_input.hpp"
#include "show/transparency.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  skydrift::fuzz::Input input(data, size);
  const std::uint32_t w = input.byte() % 40;
  const std::uint32_t h = input.byte() % 40;
  const std::uint32_t cols = input.byte() % 20;
  const std::uint32_t rows = input.byte() % 20;
  // Screenshots a little off their declared size now and then.
  const auto shot = [&](std::uint8_t seed) {
    skydrift::Screenshot s;
    s.width = w;
    s.height = h;
    const std::size_t bytes = std::size_t{w} * h * 4 + (seed % 5 == 0 ? seed % 7 : 0);
    s.bgrx.resize(seed % 11 == 0 ? bytes / 2 : bytes);
    for (std::size_t i = 0; i < s.bgrx.size(); ++i) {
      s.bgrx[i] = static_cast<std::uint8_t>(std::size_t{seed} * 31 + i * 7);
    }
    return s;
  };
  const skydrift::Screenshot before = shot(input.byte());
  const skydrift::Screenshot pause = shot(input.byte());
  const std::string mask(input.rest());

  const auto result = skydrift::compare_transparency(before, pause, w, h, mask, cols, rows);
  FUZZ_CHECK(!result.verdict.empty());
  const bool fits = mask.size() == std::size_t{cols} * rows &&
                    std::all_of(mask.begin(), mask.end(),
                                [](char c) { return c == '0' || c == '1' || c == '2'; });
  if (!fits) FUZZ_CHECK(result.verdict.starts_with("not compared: "));
  if (fits && cols > 0 && rows > 0) {
    const std::string agreed = skydrift::agreeing_cells(mask, cols, rows);
    FUZZ_CHECK(agreed.size() == mask.size());
  }
  return 0;
}
