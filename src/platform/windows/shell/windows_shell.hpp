// WindowsShell: the Shell port on Win32, over the MainLoop: closures to the main thread, the
// exit request, the monitors and the shell-event watch; the web windows go to WebWindows.
#pragma once

#include <memory>

#include "platform/shell.hpp"
#include "platform/windows/shell/main_loop.hpp"
#include "platform/windows/shell/web_windows.hpp"

namespace skydrift::win_shell {

class WindowsShell final : public Shell {
 public:
  // Make it on the main thread after MainLoop::create. `web` defaults to the build's own.
  explicit WindowsShell(MainLoop& loop, std::unique_ptr<WebWindows> web = nullptr);
  ~WindowsShell() override;
  WindowsShell(const WindowsShell&) = delete;
  WindowsShell& operator=(const WindowsShell&) = delete;

  void run_on_main(std::function<void()> work) override;
  bool is_main_thread() const override;

  std::expected<void, std::string> make_window(const WebWindowSpec& spec) override;
  bool has_window(std::string_view label) const override;
  std::expected<NativeWindow, std::string> native_handle(std::string_view label) const override;
  std::expected<void, std::string> set_click_through(std::string_view label) override;
  std::expected<void, std::string> evaluate(std::string_view label, std::string script) override;
  bool show(std::string_view label) override;
  bool hide(std::string_view label) override;
  bool destroy(std::string_view label) override;
  void on_focus_lost(std::function<void(std::string label)> handler) override;
  void on_page_call(std::function<void(PageCall)> handler) override;
  std::expected<void, std::string> show_overlay(std::string_view label, Rect place) override;
  std::expected<void, std::string> watch_shell_events(
      std::function<void(std::uint32_t event)> handler) override;
  void unwatch_shell_events() override;
  std::expected<std::string, std::string> web_engine_version() const override;

  std::vector<Monitor> monitors() const override;
  std::expected<Monitor, std::string> primary_monitor() const override;

  void exit(int code) override;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace skydrift::win_shell
