// The one WebView2 environment of the app: made on the main thread when the first web window
// needs it, with the app's browser arguments and a user data folder under the local
// application data, and let go with the last web window, so that no WebView2 process stays.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/windows/common/handles.hpp"
#include "platform/windows/shell/web_sdk.hpp"

namespace skydrift::win {

class WebEnvironment {
 public:
  using Ready = std::function<void(std::expected<ICoreWebView2Environment*, std::string>)>;

  // `log` gets one app-log line when the environment cannot be made (not again for the same
  // text until one was made).
  explicit WebEnvironment(std::function<void(std::string)> log) : log_(std::move(log)) {}
  WebEnvironment(const WebEnvironment&) = delete;
  WebEnvironment& operator=(const WebEnvironment&) = delete;

  // Main thread. `ready` runs once, on the main thread, with the environment or the error; a
  // success is one use, given back with release().
  void acquire(Ready ready);
  void release();

  bool alive() const { return static_cast<bool>(environment_); }

 private:
  void finish(std::expected<ICoreWebView2Environment*, std::string> made);

  std::function<void(std::string)> log_;
  ComPtr<ICoreWebView2Environment> environment_;
  std::vector<Ready> waiting_;
  bool making_ = false;
  int users_ = 0;
  std::string last_logged_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // for a completion after we are gone
};

// The folder WebView2 keeps its profile in: {local app data}\com.brightmoor.skydrift\WebView2.
std::expected<std::wstring, std::string> web_user_data_folder();

}  // namespace skydrift::win
