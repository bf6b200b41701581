// The bundle compiled into the executable: the pages of ui/ under their asset names
// ("index.html", "show/fly-2016.webm") and the images of icons/ ("icons/128x128.png").
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/web_assets/asset_response.hpp"

namespace skydrift::linux_shell {

using web_assets::Asset;

// A page asset by its name (the part after "skydrift://app/" without a query). An error for
// anything that is not a name in the bundle.
std::expected<Asset, std::string> page_asset(std::string_view name);
// An image of icons/ by its name under that folder ("128x128.png").
std::expected<Asset, std::string> icon_asset(std::string_view name);

// What the bundle holds, sorted.
std::vector<std::string> page_asset_names();
std::vector<std::string> icon_asset_names();

// Drops this process's hold on the bundle's pages that were read (the show's video is most of
// them): the pages stay in the page cache, and a later read maps them again.
void release_asset_pages();

// Where a window shell looks its pages up; page_asset unless a test gives its own.
using web_assets::AssetLookup;

}  // namespace skydrift::linux_shell
