// The cost of one app-log append (clock read, zone conversion, formatting, ring push) and
// the heap allocations it makes. Read the median; allocs_per_call counts every allocation
// of an iteration, including building the message itself.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "modes/app_log.hpp"

namespace {
std::atomic<std::size_t> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// GCC takes the replaced pair for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

void BM_AppLogAppend(benchmark::State& state) {
  skydrift::AppLog log;
  // Fill the ring first: the steady state is a full log dropping its oldest line.
  for (std::size_t i = 0; i < skydrift::AppLog::kMaxLines; ++i) {
    log.append("show: pomodoro, Work over (0.004 s after its moment)");
  }
  const std::size_t before = g_allocations.load();
  for (auto _ : state) {
    log.append(std::string("show: pomodoro, Work over (0.004 s after its moment)"));
  }
  state.counters["allocs_per_call"] = benchmark::Counter(
      static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_AppLogAppend)->Repetitions(15)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
