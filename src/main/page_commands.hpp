// The command table between the pages and the shell: every command's name, arguments and
// thread, the argument conversion with its rejection texts, and the replies. The show
// commands run on a worker pool, the others on the main thread in arrival order.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "main/page_args.hpp"
#include "main/settings_store.hpp"
#include "panel/panel.hpp"
#include "platform/shell.hpp"
#include "show/shows.hpp"

namespace skydrift {

// The panel window's side of the table (main thread). `action` and `state` answer the panel
// state object.
class PanelCommands {
 public:
  virtual ~PanelCommands() = default;
  virtual void hello(const std::string& window_label, const nlohmann::json& fonts) = 0;
  virtual void ready(std::uint64_t seq) = 0;
  virtual void painted(std::uint64_t seq, const nlohmann::json& layout) = 0;
  virtual nlohmann::json action(const std::string& name) = 0;
  virtual nlohmann::json state() = 0;
  virtual void bye(const std::string& window_label) = 0;
};

struct PageCommandsDeps {
  Shell& shell;
  Shows& shows;
  Panel& panel;
  PanelCommands& panel_side;
  // What panel_set does beside the settings; set_show_muted defaults to Shows::set_muted.
  PanelSetHooks set_hooks;
  // Opens one of the About links in the default browser.
  std::function<void(const std::string& url)> open_url;
  // Runs a show command off the main thread (the worker pool).
  std::function<void(std::function<void()>)> run_async;
};

struct CommandSpec {
  std::string_view name;
  bool asynchronous;
  std::span<const ArgSpec> args;
  // The effect, on converted arguments; its result is the reply.
  nlohmann::json (*run)(const PageCommandsDeps& deps, const std::string& window_label,
                        const nlohmann::json& args);
};

// The whole table, in its order.
std::span<const CommandSpec> page_command_table();

class PageCommands {
 public:
  explicit PageCommands(PageCommandsDeps deps);

  // One invoke from a page, from any thread; the reply settles the page's promise.
  void handle(PageCall call);

 private:
  PageCommandsDeps deps_;
};

}  // namespace skydrift
