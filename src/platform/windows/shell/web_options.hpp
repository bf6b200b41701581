// The environment options WebView2 is made with: the browser arguments and the runtime version
// this SDK targets. Ours, since the SDK's helper class needs WRL, which mingw-w64 lacks.
#pragma once

#include <string>

#include "platform/windows/common/handles.hpp"
#include "platform/windows/shell/web_sdk.hpp"

namespace skydrift::win {

// The browser arguments of every web window of the app.
inline constexpr const wchar_t* kWebBrowserArguments =
    L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
    L"--autoplay-policy=no-user-gesture-required";

ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(std::wstring arguments);

}  // namespace skydrift::win
