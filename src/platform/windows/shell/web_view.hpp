// One WebView2 web window: its host window, the controller and webview made in it, the app's
// pages served from the exe, the navigation and new-window refusals, the page bridge and the
// scripts the shell runs. Main thread only.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "platform/shell.hpp"
#include "platform/web_assets/asset_response.hpp"
#include "platform/windows/common/handles.hpp"
#include "platform/windows/shell/web_bridge_codec.hpp"
#include "platform/windows/shell/web_host_window.hpp"
#include "platform/windows/shell/web_sdk.hpp"

namespace skydrift::win {

// Every page of the app lives under this origin: a name under the reserved .example domain,
// which no network answers, served by the app alone through WebResourceRequested.
inline constexpr std::string_view kWebAppUrl = "https://skydrift.example/";

struct WebViewContext {
  std::function<void(std::string)> log;
  std::function<void(std::function<void()>)> post_to_main;
  std::function<void(std::string label)> focus_lost;
  std::function<void(PageCall)> page_call;
  web_assets::AssetLookup assets;
  BridgeRouter* router = nullptr;
};

class WebView {
 public:
  using Made = std::function<void(std::expected<void, std::string>)>;

  // Makes the host window at once and the webview in it asynchronously; `made` runs on the
  // main thread once the webview is there and navigating, or with the error. `context` outlives
  // the window.
  static std::shared_ptr<WebView> create(const WebWindowSpec& spec, const std::string& url,
                                         ICoreWebView2Environment* environment,
                                         const WebViewContext* context, Made made);
  ~WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  HWND hwnd() const { return hwnd_.get(); }
  const std::string& label() const { return label_; }
  std::expected<void, std::string> evaluate(const std::string& script);
  void post_reply(std::uint64_t id, const std::expected<std::string, std::string>& result);
  // Ends the webview and destroys the host window.
  void close();

 private:
  WebView() = default;
  std::expected<void, std::string> attach(ICoreWebView2Controller* controller);
  HRESULT on_resource(ICoreWebView2WebResourceRequestedEventArgs* args);
  HRESULT on_message(ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args);

  std::weak_ptr<WebView> self_;
  std::string label_;
  std::string url_;
  std::uint32_t background_rgba_ = 0;
  bool transparent_ = false;
  const WebViewContext* context_ = nullptr;
  HostWindowEvents events_;
  UniqueHwnd hwnd_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> webview_;
  // A handler's token, once it was added.
  struct Subscription {
    EventRegistrationToken token{};
    bool added = false;
  };
  Subscription resource_, navigation_, new_window_, message_;
  bool closed_ = false;
};

}  // namespace skydrift::win
