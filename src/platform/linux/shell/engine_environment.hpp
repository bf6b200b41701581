// The web engine's settings that only the environment carries, set before its first view (the
// engine's own processes inherit them). A value the user set stays.
#pragma once

namespace skydrift::linux_shell {

// Mesa's llvmpipe rasterizes on the thread that draws instead of starting pools of one thread
// per core that outlive every view, and the engine keeps no memory-pressure watch of its own.
// Call on the main thread before GTK opens the display (GDK sets GL up there), while no other
// thread reads the environment.
void set_engine_environment();

}  // namespace skydrift::linux_shell
