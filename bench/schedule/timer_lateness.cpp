// How late the schedule's timer wakes at real time, beside a bare condition-variable wake.
//
// The driver runs the app's way (speed 1, wall clock, windows made 3 s ahead) in mode random
// with moments a fixed interval apart; each show's lateness is the wall clock at `play` minus
// its moment. The bare wake is a thread waiting on a condition variable for the same interval,
// measured on the monotonic clock. Both run in this process, one after the other.
//   bench_schedule [moments] [interval ms]     (300 moments, 20 ms apart by default)
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <numeric>
#include <string_view>
#include <vector>

#include "skydrift/schedule/driver.hpp"

namespace {

namespace schedule = skydrift::schedule;
using Steady = std::chrono::steady_clock;

struct Figures {
  double mean = 0, p99 = 0, max = 0;
};

Figures figures_of(std::vector<double> ms) {
  if (ms.empty()) return {};
  std::sort(ms.begin(), ms.end());
  const auto p99 = static_cast<std::size_t>(0.99 * static_cast<double>(ms.size() - 1));
  return {std::accumulate(ms.begin(), ms.end(), 0.0) / static_cast<double>(ms.size()), ms[p99],
          ms.back()};
}

void print(std::string_view what, const Figures& f) {
  fmt::print("  {:<34} mean {:7.3f} ms   p99 {:7.3f} ms   max {:7.3f} ms\n", what, f.mean, f.p99,
             f.max);
}

struct Shows {
  std::mutex mutex;
  std::condition_variable done;
  std::vector<double> late_ms;
};

std::vector<double> timer_lateness(int moments, double interval_ms,
                                   std::vector<double>& driver_own) {
  auto shows = std::make_shared<Shows>();
  schedule::ScheduleHooks hooks;
  hooks.local_offset = [](schedule::Instant) { return 0.0; };
  const double minutes = interval_ms / 60000;
  hooks.random_between = [minutes](double, double) { return minutes; };
  hooks.play = [shows](const std::string&, schedule::Instant moment) {
    const double late = (schedule::wall_clock() - moment) * 1000;
    {
      std::lock_guard lock(shows->mutex);
      shows->late_ms.push_back(late);
    }
    shows->done.notify_all();
  };
  schedule::Schedule model(true, schedule::ScheduleMode::random);
  model.hooks = std::move(hooks);
  model.announce();
  schedule::DriverHooks driver_hooks;
  driver_hooks.prepare = [](schedule::Instant) {};
  driver_hooks.drop_prepared = [] {};
  auto driver = schedule::Driver::create(std::move(model), 1, 3, std::move(driver_hooks));
  driver->spawn("bench-timer");
  {
    std::unique_lock lock(shows->mutex);
    shows->done.wait(lock, [&] { return static_cast<int>(shows->late_ms.size()) >= moments; });
  }
  driver->stop();
  driver->wait_ended(std::chrono::seconds(10));
  driver_own = driver->stats().lateness;
  std::lock_guard lock(shows->mutex);
  return {shows->late_ms.begin(), shows->late_ms.begin() + moments};
}

std::vector<double> bare_wake(int moments, double interval_ms) {
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<double> late_ms;
  std::unique_lock lock(mutex);
  const auto interval = std::chrono::duration_cast<Steady::duration>(
      std::chrono::duration<double, std::milli>(interval_ms));
  for (int i = 0; i < moments; ++i) {
    const auto deadline = Steady::now() + interval;
    while (cv.wait_until(lock, deadline) == std::cv_status::no_timeout) {
    }
    late_ms.push_back(std::chrono::duration<double, std::milli>(Steady::now() - deadline).count());
  }
  return late_ms;
}

int number(const char* text, int fallback) {
  int value = 0;
  const std::string_view s = text;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  return error == std::errc() && end == s.data() + s.size() && value > 0 ? value : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const int moments = argc > 1 ? number(argv[1], 300) : 300;
  const double interval_ms = argc > 2 ? number(argv[2], 20) : 20;

  std::vector<double> driver_own;
  const auto timer = timer_lateness(moments, interval_ms, driver_own);
  const auto bare = bare_wake(moments, interval_ms);
  const Figures t = figures_of(timer), d = figures_of(driver_own), b = figures_of(bare);

  fmt::print("schedule timer at speed 1: {} moments {:.0f} ms apart\n", moments, interval_ms);
  print("timer, moment to play", t);
  print(fmt::format("timer, driver's own (last {})", driver_own.size()), d);
  print("bare condition-variable wake", b);
  fmt::print(
      "  mean against the bare wake: {:.2f}x (goal: within 2x); every moment under 5 ms: {}\n",
      b.mean > 0 ? t.mean / b.mean : 0.0, t.max < 5 ? "yes" : "no");
  return EXIT_SUCCESS;
}
