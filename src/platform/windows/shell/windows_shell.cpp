#include "platform/windows/shell/windows_shell.hpp"

#include "platform/windows/shell/main_calls.hpp"
#include "platform/windows/shell/monitors.hpp"
#include "platform/windows/shell/shell_events.hpp"

namespace skydrift::win_shell {

struct WindowsShell::State {
  State(MainLoop& main_loop, std::unique_ptr<WebWindows> web_windows)
      : loop(main_loop), calls(main_loop), web(std::move(web_windows)) {}
  MainLoop& loop;
  MainCalls calls;
  std::unique_ptr<WebWindows> web;
};

WindowsShell::WindowsShell(MainLoop& loop, std::unique_ptr<WebWindows> web)
    : state_(std::make_shared<State>(loop, web ? std::move(web) : make_web_windows(loop))) {
  loop.on_loop_end([weak = std::weak_ptr<State>(state_)] {
    if (auto alive = weak.lock()) {
      alive->calls.end();
      stop_shell_events();
      alive->web->close_all();
    }
  });
}

WindowsShell::~WindowsShell() {
  state_->calls.end();
}

void WindowsShell::run_on_main(std::function<void()> work) {
  state_->loop.post(std::move(work));
}

bool WindowsShell::is_main_thread() const {
  return state_->loop.is_main_thread();
}

std::expected<void, std::string> WindowsShell::make_window(const WebWindowSpec& spec) {
  if (is_main_thread()) {
    return std::unexpected(std::string("refused on the main thread (it would freeze the app)"));
  }
  return state_->web->make(spec);
}

bool WindowsShell::has_window(std::string_view label) const {
  return state_->web->has_window(label);
}

std::expected<NativeWindow, std::string> WindowsShell::native_handle(std::string_view label) const {
  return state_->web->native_handle(label);
}

std::expected<void, std::string> WindowsShell::set_click_through(std::string_view label) {
  return state_->web->set_click_through(label);
}

std::expected<void, std::string> WindowsShell::evaluate(std::string_view label,
                                                        std::string script) {
  return state_->web->evaluate(label, std::move(script));
}

bool WindowsShell::show(std::string_view label) {
  return state_->web->show(label);
}
bool WindowsShell::hide(std::string_view label) {
  return state_->web->hide(label);
}
bool WindowsShell::destroy(std::string_view label) {
  return state_->web->destroy(label);
}

void WindowsShell::on_focus_lost(std::function<void(std::string label)> handler) {
  state_->web->on_focus_lost(std::move(handler));
}

void WindowsShell::on_page_call(std::function<void(PageCall)> handler) {
  state_->web->on_page_call(std::move(handler));
}

std::expected<void, std::string> WindowsShell::show_overlay(std::string_view label, Rect place) {
  return state_->web->show_overlay(label, place);
}

std::expected<void, std::string> WindowsShell::watch_shell_events(
    std::function<void(std::uint32_t event)> handler) {
  auto done = state_->calls.call(
      [handler = std::move(handler)]() mutable { return start_shell_events(std::move(handler)); });
  if (!done) return std::unexpected(done.error());
  return *done;
}

void WindowsShell::unwatch_shell_events() {
  (void)state_->calls.call([] { stop_shell_events(); });
}

std::expected<std::string, std::string> WindowsShell::web_engine_version() const {
  return state_->web->engine_version();
}

// The monitor calls need no particular thread.
std::vector<Monitor> WindowsShell::monitors() const {
  return list_monitors();
}

std::expected<Monitor, std::string> WindowsShell::primary_monitor() const {
  return find_primary_monitor();
}

void WindowsShell::exit(int code) {
  state_->loop.request_exit(code);
}

}  // namespace skydrift::win_shell
