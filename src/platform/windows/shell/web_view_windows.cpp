// The shell's web windows on WebView2: one environment for all of them, each window a WebView
// of an app page. Workers wait for the main thread, where every window lives. Built only with
// the WebView2 SDK (web_windows.cpp stands in without it).
#ifdef SKYDRIFT_WEBVIEW2_TARGET_VERSION
#include <fmt/core.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/web_assets/asset_names.hpp"
#include "platform/windows/common/error_text.hpp"
#include "platform/windows/common/wide.hpp"
#include "platform/windows/shell/web_environment.hpp"
#include "platform/windows/shell/web_loader.hpp"
#include "platform/windows/shell/web_resources.hpp"
#include "platform/windows/shell/web_view.hpp"
#include "platform/windows/shell/web_windows.hpp"

namespace skydrift::win_shell {

namespace {

using win::WebView;

std::string no_window(std::string_view label) {
  return fmt::format("no window {}", label);
}

// One answer a worker waits for; given up when the loop drops the work unrun.
template <typename T>
class Answer {
 public:
  void give(T value) {
    std::lock_guard lock(mutex_);
    if (!value_) value_.emplace(std::move(value));
    ready_.notify_all();
  }
  T wait() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return value_.has_value(); });
    return std::move(*value_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::optional<T> value_;
};

class WebViewWindows final : public WebWindows {
 public:
  WebViewWindows(MainLoop& loop, std::function<void(std::string)> log_sink)
      : loop_(loop),
        log_(std::move(log_sink)),
        environment_([this](std::string line) { this->log(std::move(line)); }),
        router_(std::string(win::kWebAppUrl)) {
    context_.log = [this](std::string line) { log(std::move(line)); };
    context_.post_to_main = [this](std::function<void()> work) { loop_.post(std::move(work)); };
    context_.focus_lost = [this](std::string label) {
      std::function<void(std::string)> handler;
      {
        std::lock_guard lock(mutex_);
        handler = focus_lost_;
      }
      if (handler) handler(std::move(label));
    };
    context_.page_call = [this](PageCall call) {
      std::function<void(PageCall)> handler;
      {
        std::lock_guard lock(mutex_);
        handler = page_call_;
      }
      if (handler) {
        handler(std::move(call));
      } else {
        call.reply(std::unexpected(fmt::format("Command {} not found", call.command)));
      }
    };
    context_.assets = win::bundled_asset;
    context_.router = &router_;
  }

  std::expected<void, std::string> make(const WebWindowSpec& spec) override {
    auto url = web_assets::app_url_under(spec.url, win::kWebAppUrl);
    if (!url) return std::unexpected(url.error());
    if (auto page = win::bundled_asset(*web_assets::asset_name_under(*url, win::kWebAppUrl));
        !page) {
      return std::unexpected(page.error());
    }
    auto answer = std::make_shared<Answer<std::expected<void, std::string>>>();
    // Dropped unrun (the loop ended), the work's last copy answers the worker.
    auto guard = std::shared_ptr<void>(nullptr, [answer](void*) {
      answer->give(std::unexpected(std::string("the main loop has ended")));
    });
    loop_.post([this, spec, url = *url, answer, guard] { start(spec, url, answer); });
    guard.reset();
    return answer->wait();
  }

  bool has_window(std::string_view label) const override {
    std::lock_guard lock(mutex_);
    return handles_.contains(std::string(label));
  }

  std::expected<NativeWindow, std::string> native_handle(std::string_view label) const override {
    std::lock_guard lock(mutex_);
    auto found = handles_.find(std::string(label));
    if (found == handles_.end()) return std::unexpected(no_window(label));
    return static_cast<NativeWindow>(reinterpret_cast<std::uintptr_t>(found->second));
  }

  std::expected<void, std::string> set_click_through(std::string_view label) override {
    return on_main<std::expected<void, std::string>>(
        label, [](WebView& view) -> std::expected<void, std::string> {
          const LONG_PTR ex = GetWindowLongPtrW(view.hwnd(), GWL_EXSTYLE);
          SetLastError(0);
          if (SetWindowLongPtrW(view.hwnd(), GWL_EXSTYLE, ex | WS_EX_LAYERED | WS_EX_TRANSPARENT) ==
                  0 &&
              GetLastError() != 0) {
            return std::unexpected(win::last_error_text("SetWindowLongPtrW"));
          }
          if (!(ex & WS_EX_LAYERED) &&
              !SetLayeredWindowAttributes(view.hwnd(), 0, 255, LWA_ALPHA)) {
            return std::unexpected(win::last_error_text("SetLayeredWindowAttributes"));
          }
          return {};
        });
  }

  std::expected<void, std::string> evaluate(std::string_view label, std::string script) override {
    return on_main<std::expected<void, std::string>>(
        label, [script = std::move(script)](WebView& view) { return view.evaluate(script); });
  }

  bool show(std::string_view label) override {
    return on_main<bool>(label, [](WebView& view) {
      const LONG_PTR ex = GetWindowLongPtrW(view.hwnd(), GWL_EXSTYLE);
      if (ex & WS_EX_NOACTIVATE) {
        ShowWindow(view.hwnd(), SW_SHOWNOACTIVATE);
      } else {
        ShowWindow(view.hwnd(), SW_SHOW);
        SetForegroundWindow(view.hwnd());
      }
      return true;
    });
  }

  bool hide(std::string_view label) override {
    return on_main<bool>(label, [](WebView& view) {
      ShowWindow(view.hwnd(), SW_HIDE);
      return true;
    });
  }

  bool destroy(std::string_view label) override {
    const std::string key(label);
    return call_on_main<bool>(
        [this, key] {
          auto found = windows_.find(key);
          if (found == windows_.end()) return false;
          std::shared_ptr<WebView> view = std::move(found->second);
          windows_.erase(found);
          {
            std::lock_guard lock(mutex_);
            handles_.erase(key);
          }
          view->close();
          environment_.release();
          return true;
        },
        false);
  }

  void on_focus_lost(std::function<void(std::string label)> handler) override {
    std::lock_guard lock(mutex_);
    focus_lost_ = std::move(handler);
  }
  void on_page_call(std::function<void(PageCall)> handler) override {
    std::lock_guard lock(mutex_);
    page_call_ = std::move(handler);
  }

  std::expected<void, std::string> show_overlay(std::string_view label, Rect place) override {
    return on_main<std::expected<void, std::string>>(
        label, [place](WebView& view) -> std::expected<void, std::string> {
          if (!SetWindowPos(view.hwnd(), HWND_TOPMOST, place.x, place.y,
                            static_cast<int>(place.width), static_cast<int>(place.height),
                            SWP_NOACTIVATE | SWP_SHOWWINDOW)) {
            return std::unexpected(win::last_error_text("SetWindowPos"));
          }
          return {};
        });
  }

  std::expected<std::string, std::string> engine_version() const override {
    return win::webview2_runtime_version();
  }

  void close_all() override {
    while (!windows_.empty()) {
      std::shared_ptr<WebView> view = std::move(windows_.begin()->second);
      windows_.erase(windows_.begin());
      view->close();
      environment_.release();
    }
    std::lock_guard lock(mutex_);
    handles_.clear();
  }

 private:
  void log(std::string line) {
    if (log_) {
      log_(std::move(line));
    } else {
      std::fputs((line + "\n").c_str(), stderr);
    }
  }

  void start(const WebWindowSpec& spec, const std::string& url,
             std::shared_ptr<Answer<std::expected<void, std::string>>> answer) {
    if (windows_.contains(spec.label)) {
      answer->give(std::unexpected(fmt::format("a window {} exists", spec.label)));
      return;
    }
    environment_.acquire([this, spec, url, answer](
                             std::expected<ICoreWebView2Environment*, std::string> environment) {
      if (!environment) {
        answer->give(std::unexpected(environment.error()));
        return;
      }
      // Set when the webview's making failed before create returned.
      auto failed_at_once = std::make_shared<bool>(false);
      auto view = WebView::create(spec, url, *environment, &context_,
                                  [this, label = spec.label, answer,
                                   failed_at_once](std::expected<void, std::string> made) {
                                    if (!made) {
                                      *failed_at_once = true;
                                      forget(label);
                                    }
                                    answer->give(std::move(made));
                                  });
      if (!view || *failed_at_once) {
        if (view) view->close();
        environment_.release();
        return;
      }
      windows_[spec.label] = view;
      std::lock_guard lock(mutex_);
      handles_[spec.label] = view->hwnd();
    });
  }

  // A window whose webview could not be made goes again at once.
  void forget(const std::string& label) {
    auto found = windows_.find(label);
    if (found == windows_.end()) return;
    std::shared_ptr<WebView> view = std::move(found->second);
    windows_.erase(found);
    {
      std::lock_guard lock(mutex_);
      handles_.erase(label);
    }
    view->close();
    environment_.release();
  }

  template <typename T, typename Work>
  T call_on_main(Work work, T when_gone) {
    if (loop_.is_main_thread()) return work();
    auto answer = std::make_shared<Answer<T>>();
    auto guard =
        std::shared_ptr<void>(nullptr, [answer, when_gone](void*) { answer->give(when_gone); });
    loop_.post([answer, guard, work = std::move(work)]() mutable { answer->give(work()); });
    guard.reset();
    return answer->wait();
  }

  template <typename T, typename Work>
  T on_main(std::string_view label, Work work) {
    const std::string key(label);
    T gone{};
    if constexpr (std::is_same_v<T, std::expected<void, std::string>>) {
      gone = std::unexpected(no_window(key));
    }
    return call_on_main<T>(
        [this, key, work = std::move(work), gone]() mutable -> T {
          auto found = windows_.find(key);
          if (found == windows_.end()) return gone;
          return work(*found->second);
        },
        gone);
  }

  MainLoop& loop_;
  std::function<void(std::string)> log_;
  win::WebEnvironment environment_;  // main thread
  win::BridgeRouter router_;         // main thread
  win::WebViewContext context_;
  std::map<std::string, std::shared_ptr<WebView>, std::less<>> windows_;  // main thread

  mutable std::mutex mutex_;  // guards the fields below
  std::map<std::string, HWND> handles_;
  std::function<void(std::string)> focus_lost_;
  std::function<void(PageCall)> page_call_;
};

}  // namespace

std::unique_ptr<WebWindows> make_web_windows(MainLoop& loop, std::function<void(std::string)> log) {
  return std::make_unique<WebViewWindows>(loop, std::move(log));
}

}  // namespace skydrift::win_shell

#endif  // SKYDRIFT_WEBVIEW2_TARGET_VERSION
