#include "platform/linux/shell/engine_environment.hpp"

#include <sched.h>
#include <stdlib.h>

#include <algorithm>
#include <string>

namespace skydrift::linux_shell {
namespace {

bool user_set_threads = false;

// The cores this process may run on (a taskset narrows them), at least one.
int usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

}  // namespace

void set_engine_environment() {
  user_set_threads = getenv("LP_NUM_THREADS") != nullptr;
  // Without a GPU each pool of Mesa's llvmpipe starts one thread per core, and the pool GDK makes
  // with the display lives as long as the app: some 30 threads that outlive every view.
  // (Turning Mesa's shader cache off as well left more private memory behind.)
  setenv("LP_NUM_THREADS", "0", 0);
  // The engine's memory-pressure watch starts with the first web view and then polls the
  // system's memory from a thread of its own for the rest of the app's life, with eight files
  // open. Our web processes live for one show or while the panel is up, so between them it
  // only cost the idle app a thread, its files and its wake-ups.
  setenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1", 0);
}

void set_web_process_environment() {
  if (user_set_threads) return;
  // On the drawing thread alone a show misses frames: 777 of 797 reach the window with the clip
  // to the car (p99 interval 24 ms), fewer than half without it; with 4 threads all of them, for
  // some 15 % more CPU. The threads end with the web process.
  const std::string threads = std::to_string(web_process_threads());
  // The variable exists already, so this only swaps its value: a thread GTK started that reads
  // the environment meanwhile sees the old value or the new one.
  setenv("LP_NUM_THREADS", threads.c_str(), 1);
}

int web_process_threads() {
  return std::min(4, usable_cores());
}

}  // namespace skydrift::linux_shell
