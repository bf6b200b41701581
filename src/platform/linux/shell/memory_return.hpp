// Hands the heap the web engine freed back to the system once the last web window has gone:
// the allocator keeps freed pages of its arenas otherwise, and an idle tray app should weigh
// what it weighed before its first window.
#pragma once

namespace skydrift::linux_shell {

// Trims the heap on the main loop a little later, when the engine's teardown has run.
void return_freed_memory_soon();

}  // namespace skydrift::linux_shell
