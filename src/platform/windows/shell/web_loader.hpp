// WebView2Loader.dll, loaded at run time from the folder of the exe, so that a missing loader or
// runtime is an error text and never a process that cannot start. Main thread.
#pragma once

#include <expected>
#include <string>

#include "platform/windows/shell/web_sdk.hpp"

namespace skydrift::win {

struct WebView2Loader {
  decltype(&CreateCoreWebView2EnvironmentWithOptions) create_environment = nullptr;
  decltype(&GetAvailableCoreWebView2BrowserVersionString) runtime_version = nullptr;
};

// Loads the DLL once for the process (it stays loaded); the error names what failed with the
// system's text.
std::expected<WebView2Loader, std::string> webview2_loader();

// The version of the WebView2 Runtime the loader finds ("131.0.2903.70"), or why there is none.
std::expected<std::string, std::string> webview2_runtime_version();

}  // namespace skydrift::win
