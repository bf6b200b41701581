// Hands the heap the web engine freed back to the system once the last web window has gone,
// and the pages of the asset bundle that its pages read: the allocator keeps freed pages of its
// arenas otherwise, and an idle tray app should weigh what it weighed before its first window.
#pragma once

#include <cstdint>

namespace skydrift::linux_shell {

// Trims the heap (and lets the bundle's pages go) on the main loop a little later, when the
// engine's teardown has run.
void return_freed_memory_soon();

// How many of those trims have run so far, from any thread: whoever weighs the process waits
// for the next one, so what it reads is the settled heap, not the teardown's leftovers.
std::uint64_t heap_trims_done();

}  // namespace skydrift::linux_shell
