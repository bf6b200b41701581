// The build without a web engine: no window can be made, and none exists.
#include "platform/windows/shell/web_windows.hpp"

#include <fmt/core.h>

#include <cstdio>
#include <mutex>

namespace skydrift::win_shell {

namespace {

std::string no_window(std::string_view label) {
  return fmt::format("no window {}", label);
}

class NoWebWindows final : public WebWindows {
 public:
  explicit NoWebWindows(std::function<void(std::string)> log) : log_(std::move(log)) {}
  // The first refusal is logged once, as a missing engine would be.
  std::expected<void, std::string> make(const WebWindowSpec&) override {
    std::call_once(said_, [this] {
      if (log_) {
        log_(std::string(kNoWebWindows));
      } else {
        fmt::print(stderr, "{}\n", kNoWebWindows);
      }
    });
    return std::unexpected(std::string(kNoWebWindows));
  }
  bool has_window(std::string_view) const override { return false; }
  std::expected<NativeWindow, std::string> native_handle(std::string_view label) const override {
    return std::unexpected(no_window(label));
  }
  std::expected<void, std::string> set_click_through(std::string_view label) override {
    return std::unexpected(no_window(label));
  }
  std::expected<void, std::string> evaluate(std::string_view label, std::string) override {
    return std::unexpected(no_window(label));
  }
  bool show(std::string_view) override { return false; }
  bool hide(std::string_view) override { return false; }
  bool destroy(std::string_view) override { return false; }
  void on_focus_lost(std::function<void(std::string)>) override {}
  // No page can call: the handler is never needed.
  void on_page_call(std::function<void(PageCall)>) override {}
  std::expected<void, std::string> show_overlay(std::string_view label, Rect) override {
    return std::unexpected(no_window(label));
  }
  std::expected<std::string, std::string> engine_version() const override {
    return std::unexpected(std::string(kNoWebWindows));
  }
  void close_all() override {}

 private:
  std::function<void(std::string)> log_;
  std::once_flag said_;
};

}  // namespace

std::unique_ptr<WebWindows> make_web_windows(MainLoop&, std::function<void(std::string)> log) {
  return std::make_unique<NoWebWindows>(std::move(log));
}

}  // namespace skydrift::win_shell
