// schedule-check: runs the schedule check on a clock 60 times faster than real time (or the
// speed given as the one argument), prints its lines and exits 0 exactly on "ALL: OK".
#include <fmt/format.h>

#include <charconv>
#include <cstdio>
#include <string_view>

#include "skydrift/schedule/check.hpp"

int main(int argc, char** argv) {
  namespace schedule = skydrift::schedule;
  double speed = 60;
  if (argc > 2) {
    fmt::print(stderr, "usage: schedule-check [speed]\n");
    return 2;
  }
  if (argc == 2) {
    const std::string_view text = argv[1];
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), speed);
    if (error != std::errc() || end != text.data() + text.size() || !(speed > 0)) {
      fmt::print(stderr, "schedule-check: the speed must be a number above 0, not \"{}\"\n", text);
      return 2;
    }
  }
  const auto result = schedule::check(speed, schedule::system_local_offset, schedule::wall_clock());
  for (const auto& line : result.lines) fmt::print("{}\n", line);
  std::fflush(stdout);
  return result.ok ? 0 : 1;
}
