#include "platform/linux/shell/engine_environment.hpp"

#include <stdlib.h>

namespace skydrift::linux_shell {

void set_engine_environment() {
  // Measured with the show's video on a machine without a GPU, beside the engine's default:
  // all frames, less CPU on a busy machine, and some 30 fewer threads left after the last view.
  // (Turning Mesa's shader cache off as well left more private memory behind.)
  setenv("LP_NUM_THREADS", "0", 0);
}

}  // namespace skydrift::linux_shell
