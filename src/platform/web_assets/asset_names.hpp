// The app's asset names and URLs, the same on every platform: which names may be asked of the
// bundle, the name an app URL asks for, and the Content-Type of each. Plain text rules.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace skydrift::web_assets {

// A name the bundle may hold: segments of [A-Za-z0-9._-] joined by '/', none empty, "." or
// "..". Anything else never reaches the lookup.
bool is_asset_name(std::string_view name);

// The asset name of a URL under `app_url` (the platform's base, ending in '/'):
// "{app_url}show.js?x=1#y" gives "show.js"; the query and the fragment play no part. An error
// for a URL under another base, or a name that is not one.
std::expected<std::string, std::string> asset_name_under(std::string_view url,
                                                         std::string_view app_url);

// The URL under `app_url` of a page given by its asset name with a query ("index.html?id=1"),
// or such a URL as it is. An error when the name is not one.
std::expected<std::string, std::string> app_url_under(std::string_view page,
                                                      std::string_view app_url);

// The Content-Type header value for a name, by its extension.
std::string_view content_type_of(std::string_view name);

}  // namespace skydrift::web_assets
