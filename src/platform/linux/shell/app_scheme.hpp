// The skydrift://app/ scheme: answers page requests from the asset lookup, with a
// Content-Type, byte ranges for media, and a content policy that keeps the page inside the
// bundle. Anything that is not a name in the bundle fails the request.
#pragma once

#include <webkit2/webkit2.h>

#include "platform/linux/shell/assets.hpp"

namespace skydrift::linux_shell {

inline constexpr const char* kAppScheme = "skydrift";

// Registers the scheme on a fresh context, before any view of it loads.
void register_app_scheme(WebKitWebContext* context, AssetLookup lookup);

}  // namespace skydrift::linux_shell
