/*
 * Connects the app's page-command hook to one PageCommands object, built on demand under a mutex.
 * The object lives in a Bound that all copies of the returned function share, so it is made once
 * and then reused. A call that comes before Shows and Panel exist is answered with an error and
 * leaves nothing built, so a later call tries again.
 */
#include "main/page_command_part.hpp"

#include <memory>
#include <mutex>
#include <utility>

#include "main/page_commands.hpp"
#include "main/panel_part.hpp"
#include "main/wiring.hpp"
#include "main/worker_pool.hpp"

namespace skydrift {

namespace {

struct Bound {
  // Never destroyed: a show command still in flight at exit must not be joined.
  WorkerPool* pool = new WorkerPool(2);
  // Declared before `commands` and so destroyed after it, because `commands` holds a reference to
  // this object.
  std::unique_ptr<PanelCommands> panel_side;
  std::unique_ptr<PageCommands> commands;
};

}  // namespace

std::function<void(App&, PageCall)> page_command_part() {
  auto bound = std::make_shared<Bound>();
  auto mutex = std::make_shared<std::mutex>();
  return [bound, mutex](App& app, PageCall call) {
    PageCommands* commands = nullptr;
    {
      std::lock_guard lock(*mutex);
      if (!bound->commands) {
        Shows* shows = app.state().try_get<Shows>();
        Panel* panel = app.state().try_get<Panel>();
        if (shows != nullptr && panel != nullptr) {
          Shell& shell = app.ports().shell;
          SystemFacts& facts = app.ports().facts;
          bound->panel_side = app_panel_commands(app);
          WorkerPool* pool = bound->pool;
          bound->commands = std::make_unique<PageCommands>(PageCommandsDeps{
              shell, *shows, *panel, *bound->panel_side, panel_set_hooks(app),
              [&facts](const std::string& url) { (void)facts.open_with_shell(url); },
              [pool](std::function<void()> job) { pool->post(std::move(job)); }});
        }
      }
      // Only the pointer is read under the lock. handle runs outside it, since a main-thread
      // command may execute right there and would otherwise hold up other callers.
      commands = bound->commands.get();
    }
    if (commands == nullptr) {
      if (call.reply) call.reply(std::unexpected(std::string("the app is not set up yet")));
      return;
    }
    commands->handle(std::move(call));
  };
}

}  // namespace skydrift
