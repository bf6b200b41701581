// The app URL of the Linux shell (the skydrift://app/ scheme) over the shared asset names.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/web_assets/asset_names.hpp"

namespace skydrift::linux_shell {

// Every page of the app lives under this URL.
inline constexpr std::string_view kAppUrl = "skydrift://app/";

using web_assets::content_type_of;
using web_assets::is_asset_name;

// The asset name of an app URL ("skydrift://app/show.js?x=1#y" gives "show.js").
inline std::expected<std::string, std::string> asset_name_of_url(std::string_view url) {
  return web_assets::asset_name_under(url, kAppUrl);
}

// The app URL of a page given by its asset name with a query, or an app URL as it is.
inline std::expected<std::string, std::string> app_url_of(std::string_view page) {
  return web_assets::app_url_under(page, kAppUrl);
}

}  // namespace skydrift::linux_shell
