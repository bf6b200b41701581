// The web engine's settings that only the environment carries, set before its first view (the
// engine's own processes inherit them). A value the user set stays.
#pragma once

namespace skydrift::linux_shell {

// Mesa's llvmpipe rasterizes on the thread that draws instead of starting pools of one thread
// per core that outlive every view, and the engine keeps no memory-pressure watch of its own.
// Call on the main thread before GTK opens the display (GDK sets GL up there), while no other
// thread reads the environment.
void set_engine_environment();

// Once GTK has opened the display: the web processes, which live for one show or while the panel
// is up, get a few rasterizer threads of their own, so that a show draws every frame. The app's
// own GL, made with the display, keeps none.
void set_web_process_environment();

// The rasterizer threads a web process gets: 4, or fewer on a machine with fewer cores.
int web_process_threads();

}  // namespace skydrift::linux_shell
