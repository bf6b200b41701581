// The WebView2 SDK's header (from the NuGet package the setup restores; never in the tree),
// with the interface ids the build generates from it (web_iids.cpp) and the target version.
#pragma once

#include <objbase.h>
#include <windows.h>

// The SDK folder is a system include of the build: the header is made by MIDL for MSVC, and its
// `#pragma warning(...)` lines are warned about by g++ in a way no diagnostic pragma silences
// (the preprocessor's -Wunknown-pragmas), while its COM interfaces have no virtual destructor
// by design (Release frees the object).
#include "WebView2.h"

namespace skydrift::win {

// The runtime version this SDK was made for, as the SDK's own options helper gives it; read
// from WebView2EnvironmentOptions.h at configure time (that helper needs WRL, which mingw-w64
// lacks, so the options object is ours: web_options.hpp).
#ifndef SKYDRIFT_WEBVIEW2_TARGET_VERSION
#error "SKYDRIFT_WEBVIEW2_TARGET_VERSION comes from the build (cmake/webview2/webview2.cmake)"
#endif
inline constexpr const wchar_t* kWebView2TargetVersion = SKYDRIFT_WEBVIEW2_TARGET_VERSION;

}  // namespace skydrift::win
