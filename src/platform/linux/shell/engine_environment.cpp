#include "platform/linux/shell/engine_environment.hpp"

#include <stdlib.h>

namespace skydrift::linux_shell {

void set_engine_environment() {
  // Measured with the show's video on a machine without a GPU, beside the engine's default:
  // all frames, less CPU on a busy machine, and some 30 fewer threads left after the last view.
  // (Turning Mesa's shader cache off as well left more private memory behind.)
  setenv("LP_NUM_THREADS", "0", 0);
  // The engine's memory-pressure watch starts with the first web view and then polls the
  // system's memory from a thread of its own for the rest of the app's life, with eight files
  // open. Our web processes live for one show or while the panel is up, so between them it
  // only cost the idle app a thread, its files and its wake-ups.
  setenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1", 0);
}

}  // namespace skydrift::linux_shell
