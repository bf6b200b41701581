#include "platform/linux/shell/memory_return.hpp"

#include <glib.h>
#include <malloc.h>

namespace skydrift::linux_shell {

namespace {

// The engine's processes and threads let go of their buffers within a second or two.
constexpr guint kAfterTeardownSeconds = 3;

gboolean trim(gpointer) {
  malloc_trim(0);
  return G_SOURCE_REMOVE;
}

}  // namespace

void return_freed_memory_soon() {
  g_timeout_add_seconds_full(G_PRIORITY_LOW, kAfterTeardownSeconds, trim, nullptr, nullptr);
}

}  // namespace skydrift::linux_shell
