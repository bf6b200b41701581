// Figures of the system facts: a full-screen and a car-sized screenshot, the taskbar walk, the
// process set with its samples, and the away facts. Starts a virtual desktop when there is no
// DISPLAY.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/linux/facts/linux_system_facts.hpp"
#include "platform/linux/facts/x11_windows.hpp"

namespace {

// One instance serves every benchmark below. It is built before main runs, so before start_desktop
// may have set DISPLAY.
skydrift::LinuxSystemFacts facts;

void screenshot(benchmark::State& state) {
  // The two Args are width and height: Args({1662, 1080}) gives range(0) = 1662 and range(1) =
  // 1080, taken from the screen's top left corner.
  const skydrift::Rect rect{0, 0, static_cast<std::uint32_t>(state.range(0)),
                            static_cast<std::uint32_t>(state.range(1))};
  for (auto _ : state) {
    auto shot = facts.screenshot(rect);
    if (!shot) state.SkipWithError(shot.error().c_str());
    // Without this the optimiser could drop work whose result nobody reads; the loops below use it
    // for the same reason.
    benchmark::DoNotOptimize(shot);
  }
}
BENCHMARK(screenshot)->Args({1920, 1080})->Args({1662, 1080})->Unit(benchmark::kMillisecond);

void taskbar_above(benchmark::State& state) {
  const auto taskbar = skydrift::linux_facts::taskbar_window();
  if (!taskbar) state.SkipWithError("no taskbar");
  // After the error above the loop is not entered, so the 0 never reaches the walk.
  for (auto _ : state) benchmark::DoNotOptimize(facts.taskbar_above(taskbar.value_or(0)));
}
BENCHMARK(taskbar_above)->Unit(benchmark::kMicrosecond);

void app_process_set(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(facts.app_process_set());
}
BENCHMARK(app_process_set)->Unit(benchmark::kMicrosecond);

void cpu_sample(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(facts.cpu_sample());
}
BENCHMARK(cpu_sample)->Unit(benchmark::kMicrosecond);

void memory_sample(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(facts.memory_sample());
}
BENCHMARK(memory_sample)->Unit(benchmark::kMicrosecond);

void away_facts(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(facts.away_facts());
}
BENCHMARK(away_facts)->Unit(benchmark::kMicrosecond);

// Starts a desktop and exports its variables; answers its folder (empty when none started).
std::string start_desktop() {
  // The process id keeps two runs at the same time from reading each other's file.
  const std::string env_file = "/tmp/skydrift-bench-facts-" + std::to_string(getpid()) + ".env";
  const std::string command = "timeout 60 '" + std::string(SKYDRIFT_SOURCE_DIR) +
                              "/scripts/desktop' start --env '" + env_file + "' >/dev/null";
  // A start that outlasts the 60 seconds also ends here, as timeout then exits with a non-zero
  // status.
  if (std::system(command.c_str()) != 0) return {};
  std::ifstream file(env_file);
  std::string line, dir;
  while (std::getline(file, line)) {
    // For export DISPLAY=':99' the first = is at 14, so the name is the 7 characters from 7 on,
    // and the 5-character value loses its quotes to become :99. Later = signs stay in the value.
    const auto eq = line.find('=');
    if (!line.starts_with("export ") || eq == std::string::npos) continue;
    const std::string name = line.substr(7, eq - 7);
    std::string value = line.substr(eq + 1);
    if (value.size() >= 2 && value.front() == '\'') value = value.substr(1, value.size() - 2);
    setenv(name.c_str(), value.c_str(), 1);
    if (name == "SKYDRIFT_DESKTOP_DIR") dir = value;
  }
  std::remove(env_file.c_str());
  return dir;
}

}  // namespace

int main(int argc, char** argv) {
  std::string desktop;
  // Stays empty when DISPLAY was already set, so the stop below cannot touch a desktop this run
  // did not start.
  if (!std::getenv("DISPLAY")) desktop = start_desktop();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!desktop.empty()) {
    const std::string command =
        "'" + std::string(SKYDRIFT_SOURCE_DIR) + "/scripts/desktop' stop '" + desktop + "'";
    // The status is taken but not acted on: a failed stop leaves the exit code at 0.
    [[maybe_unused]] const int status = std::system(command.c_str());
  }
  return 0;
}
