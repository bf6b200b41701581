#include "platform/linux/shell/linux_shell.hpp"

#include <fmt/core.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <mutex>

#include "platform/linux/common/glib_ptr.hpp"
#include "platform/linux/shell/app_scheme.hpp"
#include "platform/linux/shell/asset_names.hpp"
#include "platform/linux/shell/desktop_font.hpp"
#include "platform/linux/shell/main_calls.hpp"
#include "platform/linux/shell/memory_return.hpp"
#include "platform/linux/shell/monitors.hpp"
#include "platform/linux/shell/page_bridge.hpp"
#include "platform/linux/shell/shell_events.hpp"
#include "platform/linux/shell/web_window.hpp"

namespace skydrift::linux_shell {

using linux_common::adopt;
using linux_common::GObjectPtr;

namespace {

std::string no_window(std::string_view label) {
  return fmt::format("no window {}", label);
}

}  // namespace

struct LinuxShell::State {
  State(MainLoop& main_loop, LinuxShellOptions shell_options)
      : loop(main_loop),
        calls(main_loop),
        options(std::move(shell_options)),
        shell_events([this](NativeWindow window) { return is_own(window); }) {}

  MainLoop& loop;
  MainCalls calls;
  LinuxShellOptions options;
  WindowHooks hooks;

  // Main thread only.
  std::map<std::string, std::unique_ptr<WebWindow>, std::less<>> windows;
  GObjectPtr<WebKitWebContext> context;
  ShellEventWatch shell_events;

  // Any thread.
  mutable std::mutex mutex;  // guards the fields below
  std::map<std::string, NativeWindow, std::less<>> handles;
  bool engine_alive = false;
  std::shared_ptr<const std::function<void(PageCall)>> page_calls;
  std::shared_ptr<const std::function<void(std::string)>> focus_lost;
  std::shared_ptr<const std::function<void(std::string, std::string)>> page_gone;

  bool is_own(NativeWindow window) const {
    std::lock_guard lock(mutex);
    for (const auto& [label, handle] : handles) {
      if (handle == window) return true;
    }
    return false;
  }

  WebWindow* find(std::string_view label) {
    auto found = windows.find(label);
    return found == windows.end() ? nullptr : found->second.get();
  }

  WebKitWebContext* web_context() {
    if (!context) {
      context = adopt(webkit_web_context_new_ephemeral());
      webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
      register_app_scheme(context.get(), options.assets);
      std::lock_guard lock(mutex);
      engine_alive = true;
    }
    return context.get();
  }

  // With the last window the context goes, and with it the network process.
  void release_engine_if_idle() {
    if (!windows.empty() || !context) return;
    context.reset();
    return_freed_memory_soon();
    std::lock_guard lock(mutex);
    engine_alive = false;
  }

  void deliver(PageCall call) {
    std::shared_ptr<const std::function<void(PageCall)>> handler;
    {
      std::lock_guard lock(mutex);
      handler = page_calls;
    }
    if (handler && *handler) {
      (*handler)(std::move(call));
    } else {
      call.reply(std::unexpected(fmt::format("Command {} not found", call.command)));
    }
  }

  std::expected<void, std::string> make(const WebWindowSpec& spec, const std::string& url) {
    if (find(spec.label)) return std::unexpected(fmt::format("a window {} exists", spec.label));
    WebKitWebContext* web = web_context();
    auto content = adopt(webkit_user_content_manager_new());
    auto sink = std::make_shared<BridgeSink>();
    sink->label = spec.label;
    sink->loop = &loop;
    sink->deliver = [this](PageCall call) { deliver(std::move(call)); };
    const gulong bridge = install_bridge(content.get(), std::move(sink));
    // The panel's text is set in the desktop's font; a show's page has no text.
    if (!spec.overlay) add_desktop_font(content.get());
    auto window =
        build_web_window(spec, url, web, std::move(content), bridge, &hooks, options.page_console);
    if (!window) {
      release_engine_if_idle();
      return std::unexpected(window.error());
    }
    {
      std::lock_guard lock(mutex);
      handles[spec.label] = (*window)->xid;
    }
    windows.emplace(spec.label, std::move(*window));
    return {};
  }

  bool destroy(std::string_view label) {
    auto found = windows.find(label);
    if (found == windows.end()) return false;
    std::unique_ptr<WebWindow> window = std::move(found->second);
    windows.erase(found);
    {
      std::lock_guard lock(mutex);
      handles.erase(window->label);
    }
    destroy_web_window(*window);
    release_engine_if_idle();
    return true;
  }

  // A toplevel destroyed from outside: forget it after its destroy signal has run.
  void forget(const std::string& label) {
    loop.post([this, label] {
      auto found = windows.find(label);
      if (found == windows.end() || found->second->toplevel) return;
      destroy(label);
    });
  }

  void close_all() {
    shell_events.stop();
    while (!windows.empty()) destroy(windows.begin()->first);
    release_engine_if_idle();
  }
};

LinuxShell::LinuxShell(MainLoop& loop, LinuxShellOptions options)
    : state_(std::make_shared<State>(loop, std::move(options))) {
  State* state = state_.get();
  state->hooks.focus_lost = [state](const std::string& label) {
    std::shared_ptr<const std::function<void(std::string)>> handler;
    {
      std::lock_guard lock(state->mutex);
      handler = state->focus_lost;
    }
    if (handler && *handler) (*handler)(label);
  };
  state->hooks.destroyed = [state](const std::string& label) { state->forget(label); };
  // After the signal: the handler may destroy the window whose view is emitting it.
  state->hooks.page_gone = [state](const std::string& label, const std::string& reason) {
    state->loop.post([state, label, reason] {
      std::shared_ptr<const std::function<void(std::string, std::string)>> handler;
      {
        std::lock_guard lock(state->mutex);
        handler = state->page_gone;
      }
      if (handler && *handler) (*handler)(label, reason);
    });
  };
  loop.on_loop_end([weak = std::weak_ptr<State>(state_)] {
    if (auto alive = weak.lock()) {
      alive->calls.end();
      alive->close_all();
    }
  });
}

LinuxShell::~LinuxShell() {
  state_->calls.end();
  if (state_->loop.is_main_thread()) state_->close_all();
}

void LinuxShell::run_on_main(std::function<void()> work) {
  state_->loop.post(std::move(work));
}

bool LinuxShell::is_main_thread() const {
  return state_->loop.is_main_thread();
}

std::expected<void, std::string> LinuxShell::make_window(const WebWindowSpec& spec) {
  if (is_main_thread()) {
    return std::unexpected(std::string("refused on the main thread (it would freeze the app)"));
  }
  auto url = app_url_of(spec.url);
  if (!url) return std::unexpected(url.error());
  auto name = asset_name_of_url(*url);
  if (auto page = state_->options.assets(*name); !page) return std::unexpected(page.error());
  State* state = state_.get();
  auto made = state->calls.call([state, &spec, &url] { return state->make(spec, *url); });
  if (!made) return std::unexpected(made.error());
  return *made;
}

bool LinuxShell::has_window(std::string_view label) const {
  std::lock_guard lock(state_->mutex);
  return state_->handles.contains(label);
}

std::expected<NativeWindow, std::string> LinuxShell::native_handle(std::string_view label) const {
  std::lock_guard lock(state_->mutex);
  auto found = state_->handles.find(label);
  if (found == state_->handles.end()) return std::unexpected(no_window(label));
  return found->second;
}

std::expected<void, std::string> LinuxShell::set_click_through(std::string_view label) {
  State* state = state_.get();
  auto done = state->calls.call([state, label]() -> std::expected<void, std::string> {
    WebWindow* window = state->find(label);
    if (!window) return std::unexpected(no_window(label));
    make_click_through(*window);
    return {};
  });
  if (!done) return std::unexpected(done.error());
  return *done;
}

std::expected<void, std::string> LinuxShell::evaluate(std::string_view label, std::string script) {
  if (!has_window(label)) return std::unexpected(no_window(label));
  State* state = state_.get();
  auto run = [state, label = std::string(label), script = std::move(script)] {
    if (WebWindow* window = state->find(label); window && window->view && !window->page_gone) {
      webkit_web_view_evaluate_javascript(window->view, script.c_str(),
                                          static_cast<gssize>(script.size()), nullptr, nullptr,
                                          nullptr, nullptr, nullptr);
    }
  };
  if (is_main_thread()) {
    run();
  } else {
    state->loop.post(std::move(run));
  }
  return {};
}

bool LinuxShell::show(std::string_view label) {
  State* state = state_.get();
  return state->calls
      .call([state, label] {
        WebWindow* window = state->find(label);
        if (!window || !window->toplevel) return false;
        show_where_placed(*window);
        return true;
      })
      .value_or(false);
}

bool LinuxShell::hide(std::string_view label) {
  State* state = state_.get();
  return state->calls
      .call([state, label] {
        WebWindow* window = state->find(label);
        if (!window || !window->toplevel) return false;
        gtk_widget_hide(window->toplevel);
        return true;
      })
      .value_or(false);
}

bool LinuxShell::destroy(std::string_view label) {
  State* state = state_.get();
  return state->calls.call([state, label] { return state->destroy(label); }).value_or(false);
}

void LinuxShell::on_focus_lost(std::function<void(std::string label)> handler) {
  auto shared = std::make_shared<const std::function<void(std::string)>>(std::move(handler));
  std::lock_guard lock(state_->mutex);
  state_->focus_lost = std::move(shared);
}

void LinuxShell::on_page_gone(std::function<void(std::string, std::string)> handler) {
  auto shared =
      std::make_shared<const std::function<void(std::string, std::string)>>(std::move(handler));
  std::lock_guard lock(state_->mutex);
  state_->page_gone = std::move(shared);
}

void LinuxShell::on_page_call(std::function<void(PageCall)> handler) {
  auto shared = std::make_shared<const std::function<void(PageCall)>>(std::move(handler));
  std::lock_guard lock(state_->mutex);
  state_->page_calls = std::move(shared);
}

std::expected<void, std::string> LinuxShell::show_overlay(std::string_view label, Rect place) {
  State* state = state_.get();
  auto done = state->calls.call([state, label, place]() -> std::expected<void, std::string> {
    WebWindow* window = state->find(label);
    if (!window || !window->toplevel) return std::unexpected(no_window(label));
    show_overlay_at(*window, place);
    return {};
  });
  if (!done) return std::unexpected(done.error());
  return *done;
}

std::expected<void, std::string> LinuxShell::watch_shell_events(
    std::function<void(std::uint32_t event)> handler) {
  State* state = state_.get();
  return state->calls.call([state, handler = std::move(handler)]() mutable {
    state->shell_events.start(std::move(handler));
  });
}

void LinuxShell::unwatch_shell_events() {
  State* state = state_.get();
  (void)state->calls.call([state] { state->shell_events.stop(); });
}

std::vector<Monitor> LinuxShell::monitors() const {
  return state_->calls.call([] { return list_monitors(); }).value_or(std::vector<Monitor>{});
}

std::expected<Monitor, std::string> LinuxShell::primary_monitor() const {
  auto found = state_->calls.call([] { return find_primary_monitor(); });
  if (!found) return std::unexpected("primary monitor: " + found.error());
  return *found;
}

void LinuxShell::exit(int code) {
  state_->loop.request_exit(code);
}

bool LinuxShell::web_engine_alive() const {
  std::lock_guard lock(state_->mutex);
  return state_->engine_alive;
}

}  // namespace skydrift::linux_shell
