#include "platform/windows/shell/web_loader.hpp"

#include <fmt/core.h>

#include <mutex>
#include <vector>

#include "platform/windows/common/error_text.hpp"
#include "platform/windows/common/handles.hpp"
#include "platform/windows/shell/web_com.hpp"

namespace skydrift::win {

namespace {

constexpr const wchar_t* kLoaderName = L"WebView2Loader.dll";

// The exe's own folder: the loader is never looked for along the search path.
std::wstring loader_path() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return kLoaderName;
    if (length < path.size()) {
      std::wstring folder(path.data(), length);
      const std::size_t slash = folder.find_last_of(L"\\/");
      folder.resize(slash == std::wstring::npos ? 0 : slash + 1);
      return folder + kLoaderName;
    }
    path.resize(path.size() * 2);
  }
}

template <typename Function>
Function symbol(HMODULE module, const char* name) {
  // GetProcAddress gives every symbol as FARPROC; the SDK's declaration is its real type.
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

std::expected<WebView2Loader, std::string> load() {
  HMODULE module = LoadLibraryExW(loader_path().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) return std::unexpected(last_error_text("WebView2Loader.dll"));
  WebView2Loader loader;
  loader.create_environment = symbol<decltype(loader.create_environment)>(
      module, "CreateCoreWebView2EnvironmentWithOptions");
  if (loader.create_environment == nullptr) {
    auto text = last_error_text("CreateCoreWebView2EnvironmentWithOptions");
    FreeLibrary(module);
    return std::unexpected(text);
  }
  loader.runtime_version = symbol<decltype(loader.runtime_version)>(
      module, "GetAvailableCoreWebView2BrowserVersionString");
  if (loader.runtime_version == nullptr) {
    auto text = last_error_text("GetAvailableCoreWebView2BrowserVersionString");
    FreeLibrary(module);
    return std::unexpected(text);
  }
  return loader;  // the module stays loaded for the life of the process
}

}  // namespace

std::expected<WebView2Loader, std::string> webview2_loader() {
  static std::mutex mutex;
  static std::expected<WebView2Loader, std::string> loaded =
      std::unexpected(std::string("not loaded"));
  std::lock_guard lock(mutex);
  // A failure is tried again next time: the DLL may have been put back meanwhile.
  if (!loaded) loaded = load();
  return loaded;
}

std::expected<std::string, std::string> webview2_runtime_version() {
  auto loader = webview2_loader();
  if (!loader) return std::unexpected(loader.error());
  LPWSTR version = nullptr;
  const HRESULT hr = loader->runtime_version(nullptr, &version);
  std::string text = take_co_string(version);
  if (FAILED(hr))
    return std::unexpected(hresult_text("GetAvailableCoreWebView2BrowserVersionString", hr));
  if (text.empty()) return std::unexpected(std::string("no WebView2 Runtime is installed"));
  return text;
}

}  // namespace skydrift::win
