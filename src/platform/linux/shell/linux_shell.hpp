// LinuxShell: the Shell port on GTK 3 and WebKitGTK, over the MainLoop. One web context (and so
// one network process) is shared by the app's web windows while any exists, and released with
// the last, so that no web engine process stays between shows.
#pragma once

#include <memory>

#include "platform/linux/shell/assets.hpp"
#include "platform/linux/shell/main_loop.hpp"
#include "platform/shell.hpp"

namespace skydrift::linux_shell {

struct LinuxShellOptions {
  AssetLookup assets = page_asset;  // where skydrift://app/ answers from
  bool page_console = false;        // copy the pages' console messages to stdout
};

class LinuxShell final : public Shell {
 public:
  // Make it on the main thread, after MainLoop::create; it must outlive nothing of the loop
  // but may be destroyed after run() has returned (its windows are gone by then).
  explicit LinuxShell(MainLoop& loop, LinuxShellOptions options = {});
  ~LinuxShell() override;
  LinuxShell(const LinuxShell&) = delete;
  LinuxShell& operator=(const LinuxShell&) = delete;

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
  void on_page_gone(std::function<void(std::string label, std::string reason)> handler) override;
  void on_page_call(std::function<void(PageCall)> handler) override;

  std::expected<void, std::string> show_overlay(std::string_view label, Rect place) override;
  std::expected<void, std::string> watch_shell_events(
      std::function<void(std::uint32_t event)> handler) override;
  void unwatch_shell_events() override;

  std::expected<std::string, std::string> web_engine_version() const override;
  std::vector<Monitor> monitors() const override;
  std::expected<Monitor, std::string> primary_monitor() const override;

  void exit(int code) override;

  // Whether the web context exists (some web window exists or is being made). Any thread.
  bool web_engine_alive() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace skydrift::linux_shell
