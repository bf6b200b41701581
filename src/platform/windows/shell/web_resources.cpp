/*
 * Looks an asset up by name in the table from the build and returns a view of its bytes inside the
 * loaded exe, with the content type worked out from the name. A bad name, a name not in the table
 * and a resource that cannot be loaded each give an error text.
 */
#include "platform/windows/shell/web_resources.hpp"

#include <fmt/core.h>
#include <windows.h>

#include <span>

#include "platform/web_assets/asset_names.hpp"
#include "platform/windows/common/error_text.hpp"

// From the build: every asset's name and resource id (web_bundle_table.cpp).
namespace skydrift::win {
std::span<const BundledAsset> bundled_asset_table();
}

namespace skydrift::win {

std::expected<web_assets::Asset, std::string> bundled_asset(std::string_view name) {
  if (!web_assets::is_asset_name(name)) {
    return std::unexpected(fmt::format("not an asset name: {}", name));
  }
  for (const BundledAsset& entry : bundled_asset_table()) {
    if (entry.name != name) continue;
    // Type 10 is RT_RCDATA, and the null module stands for the running exe.
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(entry.resource_id), MAKEINTRESOURCEW(10));
    if (found == nullptr) return std::unexpected(last_error_text(fmt::format("asset {}", name)));
    HGLOBAL loaded = LoadResource(nullptr, found);
    // LockResource gives a bare pointer, so the length has to be asked for separately.
    const DWORD size = SizeofResource(nullptr, found);
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr) return std::unexpected(last_error_text(fmt::format("asset {}", name)));
    web_assets::Asset asset;  // the exe's own memory: nothing to keep alive
    asset.bytes = std::span(static_cast<const std::uint8_t*>(bytes), size);
    asset.content_type = std::string(web_assets::content_type_of(name));
    return asset;
  }
  return std::unexpected(fmt::format("no such asset: {}", name));
}

}  // namespace skydrift::win
