// The app's pages and video inside the exe: RCDATA resources made from ui/ at build time, each
// found by its asset name through the table the build writes beside the .rc file.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/web_assets/asset_response.hpp"

namespace skydrift::win {

struct BundledAsset {
  std::string_view name;
  int resource_id;
};

// An asset by its name, from the exe's resources; an error for any other name.
std::expected<web_assets::Asset, std::string> bundled_asset(std::string_view name);

}  // namespace skydrift::win
