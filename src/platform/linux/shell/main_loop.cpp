// The GTK main loop behind MainLoop.
#include "platform/linux/shell/main_loop.hpp"

#include <fmt/core.h>
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdlib>

#include "platform/linux/common/glib_ptr.hpp"
#include "platform/linux/shell/assets.hpp"
#include "platform/linux/shell/engine_environment.hpp"

namespace skydrift::linux_shell {

namespace {

struct LoopUnref {
  void operator()(GMainLoop* loop) const { g_main_loop_unref(loop); }
};

struct Posted {
  std::function<void()> work;
};

gboolean run_posted(gpointer data) {
  auto* posted = static_cast<Posted*>(data);
  if (posted->work) posted->work();
  return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) {
  delete static_cast<Posted*>(data);
}

gboolean quit_loop(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

}  // namespace

struct MainLoop::Impl {
  std::unique_ptr<GMainLoop, LoopUnref> loop{g_main_loop_new(nullptr, FALSE)};
  std::mutex mutex;  // guards the fields below
  std::optional<int> exit_code;
  std::vector<std::function<void()>> end_hooks;
  std::vector<guint> signal_sources;
};

namespace {

gboolean on_quit_signal(gpointer data) {
  static_cast<MainLoop*>(data)->request_exit(0);
  return G_SOURCE_CONTINUE;
}

// Before GTK starts: the names every window carries (WM_CLASS "skydrift", "Skydrift", which the
// desktop entry's StartupWMClass matches), whatever the executable is called.
void name_the_app() {
  g_set_prgname("skydrift");
  g_set_application_name("Skydrift");
}

// After GTK starts: its start-up sets the class from the program name, over (and without
// freeing) any class set before.
void name_the_class() {
  gdk_set_program_class("Skydrift");
}

// The icon of every window made from now on.
void set_default_icon() {
  auto asset = icon_asset("128x128.png");
  if (!asset) return;
  auto loader = linux_common::adopt(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader) return;
  const bool wrote =
      gdk_pixbuf_loader_write(loader.get(), asset->bytes.data(), asset->bytes.size(), nullptr);
  // Closed either way: a loader left open complains when it goes.
  const bool read = gdk_pixbuf_loader_close(loader.get(), nullptr) && wrote;
  if (GdkPixbuf* icon = read ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr) {
    gtk_window_set_default_icon(icon);
  }
}

}  // namespace

MainLoop::MainLoop() : impl_(std::make_unique<Impl>()), main_thread_(std::this_thread::get_id()) {}

MainLoop::~MainLoop() {
  for (guint source : impl_->signal_sources) g_source_remove(source);
}

std::expected<std::unique_ptr<MainLoop>, std::string> MainLoop::create() {
  // Overlays and the tray rely on X11 semantics; on Wayland this goes through XWayland.
  setenv("GDK_BACKEND", "x11", 1);
  name_the_app();
  // Before GTK opens the display: GDK sets GL up with it.
  set_engine_environment();
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("error while building the app");
  set_web_process_environment();
  name_the_class();
  set_default_icon();
  std::unique_ptr<MainLoop> loop(new MainLoop());
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    loop->impl_->signal_sources.push_back(g_unix_signal_add(signal, on_quit_signal, loop.get()));
  }
  return loop;
}

int MainLoop::run(const Setup& setup) {
  if (setup) {
    auto done = setup();
    if (!done) {
      fmt::print(stderr, "Failed to setup app: {}\n", done.error());
      return 1;
    }
  }
  // A code requested during setup has already queued the quit, so this returns at once.
  g_main_loop_run(impl_->loop.get());
  std::vector<std::function<void()>> hooks;
  int code = 0;
  {
    std::lock_guard lock(impl_->mutex);
    hooks.swap(impl_->end_hooks);
    code = impl_->exit_code.value_or(0);
  }
  for (auto& hook : hooks) hook();
  return code;
}

void MainLoop::post(std::function<void()> work) {
  auto* posted = new Posted{std::move(work)};
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, posted, free_posted);
}

bool MainLoop::request_exit(std::optional<int> code) {
  if (!code) return false;
  std::lock_guard lock(impl_->mutex);
  if (impl_->exit_code) return true;
  impl_->exit_code = code;
  // Quit from inside the loop: a g_main_loop_quit before g_main_loop_run would be lost.
  g_idle_add_full(G_PRIORITY_HIGH, quit_loop, impl_->loop.get(), nullptr);
  return true;
}

void MainLoop::on_loop_end(std::function<void()> hook) {
  std::lock_guard lock(impl_->mutex);
  impl_->end_hooks.push_back(std::move(hook));
}

}  // namespace skydrift::linux_shell
