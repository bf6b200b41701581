// The app URL and asset names: which names may be asked of the bundle, and their types.
// Plain text rules, no GLib.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace skydrift::linux_shell {

// Every page of the app lives under this URL.
inline constexpr std::string_view kAppUrl = "skydrift://app/";

// A name the bundle may hold: segments of [A-Za-z0-9._-] joined by '/', none empty, "." or
// "..". Anything else never reaches the lookup.
bool is_asset_name(std::string_view name);

// The asset name of an app URL ("skydrift://app/show.js?x=1#y" gives "show.js"): the query and
// the fragment play no part. An error for another scheme or host, or a name that is not one.
std::expected<std::string, std::string> asset_name_of_url(std::string_view url);

// The app URL of a page given by its asset name with a query ("index.html?id=1"), or an
// app URL as it is. An error when the name is not one.
std::expected<std::string, std::string> app_url_of(std::string_view page);

// The Content-Type header value for a name, by its extension.
std::string_view content_type_of(std::string_view name);

}  // namespace skydrift::linux_shell
