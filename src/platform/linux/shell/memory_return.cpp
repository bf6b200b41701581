#include "platform/linux/shell/memory_return.hpp"

#include <glib.h>
#include <malloc.h>

#include <atomic>

#include "platform/linux/shell/assets.hpp"

namespace skydrift::linux_shell {

namespace {

// The engine's processes and threads let go of their buffers within a second or two.
constexpr guint kAfterTeardownSeconds = 3;

std::atomic<std::uint64_t> trims_done{0};

gboolean trim(gpointer) {
  // The show's video is read from the bundle mapped in the executable: some 4 MB of its pages
  // stayed in this process after every show, more than the trimmed heap gives back.
  release_asset_pages();
  malloc_trim(0);
  trims_done.fetch_add(1, std::memory_order_release);
  return G_SOURCE_REMOVE;
}

}  // namespace

void return_freed_memory_soon() {
  g_timeout_add_seconds_full(G_PRIORITY_LOW, kAfterTeardownSeconds, trim, nullptr, nullptr);
}

std::uint64_t heap_trims_done() {
  return trims_done.load(std::memory_order_acquire);
}

}  // namespace skydrift::linux_shell
