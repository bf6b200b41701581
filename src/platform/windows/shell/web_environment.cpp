#include "platform/windows/shell/web_environment.hpp"

#include <fmt/core.h>
#include <shlobj.h>

#include "platform/windows/common/error_text.hpp"
#include "platform/windows/shell/web_com.hpp"
#include "platform/windows/shell/web_loader.hpp"
#include "platform/windows/shell/web_options.hpp"

namespace skydrift::win {

namespace {

using EnvironmentMade = Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                HRESULT, ICoreWebView2Environment*>;

}  // namespace

std::expected<std::wstring, std::string> web_user_data_folder() {
  PWSTR local = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &local);
  if (FAILED(hr)) {
    CoTaskMemFree(local);
    return std::unexpected(hresult_text("SHGetKnownFolderPath", hr));
  }
  std::wstring folder = std::wstring(local) + L"\\com.brightmoor.skydrift\\WebView2";
  CoTaskMemFree(local);
  return folder;
}

void WebEnvironment::acquire(Ready ready) {
  if (environment_) {
    ++users_;
    ready(environment_.get());
    return;
  }
  waiting_.push_back(std::move(ready));
  if (making_) return;
  making_ = true;

  // WebView2 wants a single-threaded apartment on the thread that makes and uses it.
  static bool apartment = false;
  if (!apartment) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(com)) return finish(std::unexpected(hresult_text("CoInitializeEx", com)));
    apartment = true;  // kept for the life of the main thread
  }
  auto loader = webview2_loader();
  if (!loader) return finish(std::unexpected(loader.error()));
  auto folder = web_user_data_folder();
  if (!folder) return finish(std::unexpected(folder.error()));

  auto options = make_environment_options(kWebBrowserArguments);
  ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> handler(
      new EnvironmentMade([this, alive = std::weak_ptr<int>(alive_)](
                              HRESULT result, ICoreWebView2Environment* made) -> HRESULT {
        if (alive.expired()) return S_OK;  // the windows' owner is gone
        if (FAILED(result) || made == nullptr) {
          finish(std::unexpected(hresult_text("CreateCoreWebView2EnvironmentWithOptions",
                                              FAILED(result) ? result : E_POINTER)));
        } else {
          finish(made);
        }
        return S_OK;
      }));
  const HRESULT started =
      loader->create_environment(nullptr, folder->c_str(), options.get(), handler.get());
  if (FAILED(started) && making_) {
    finish(std::unexpected(hresult_text("CreateCoreWebView2EnvironmentWithOptions", started)));
  }
}

void WebEnvironment::finish(std::expected<ICoreWebView2Environment*, std::string> made) {
  if (!making_) return;  // the call failed after the handler ran, or the handler ran twice
  making_ = false;
  if (made) {
    (*made)->AddRef();
    environment_.reset(*made);
    last_logged_.clear();
  } else {
    const std::string line = fmt::format("WebView2: {}", made.error());
    if (line != last_logged_ && log_) log_(line);
    last_logged_ = line;
  }
  std::vector<Ready> waiting = std::move(waiting_);
  waiting_.clear();
  // Held while the waiters run: one that fails gives its use back, which may let go of it.
  const ComPtr<ICoreWebView2Environment> held = environment_;
  for (Ready& ready : waiting) {
    if (made) ++users_;
    ready(made);
  }
  if (made && users_ == 0) environment_.reset();
}

void WebEnvironment::release() {
  if (users_ > 0) --users_;
  // The last web window is gone: its browser processes end with the environment.
  if (users_ == 0 && !making_) environment_.reset();
}

}  // namespace skydrift::win
