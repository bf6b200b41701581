#include "platform/linux/shell/assets.hpp"

#include <fmt/core.h>
#include <gio/gio.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

#include "platform/linux/shell/asset_names.hpp"

// From the generated bundle source (compiled as C++, so with C++ linkage).
GResource* skydrift_assets_get_resource();
void skydrift_assets_register_resource();

namespace skydrift::linux_shell {

namespace {

constexpr std::string_view kPagesRoot = "/skydrift/app/";
constexpr std::string_view kIconsRoot = "/skydrift/icons/";

GResource* bundle() {
  static GResource* const resource = [] {
    skydrift_assets_register_resource();
    return skydrift_assets_get_resource();
  }();
  return resource;
}

std::expected<Asset, std::string> lookup(std::string_view root, std::string_view name) {
  if (!is_asset_name(name)) return std::unexpected(fmt::format("not an asset name: {}", name));
  const std::string path = fmt::format("{}{}", root, name);
  GError* error = nullptr;
  GBytes* bytes =
      g_resource_lookup_data(bundle(), path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, &error);
  if (!bytes) {
    g_clear_error(&error);
    return std::unexpected(fmt::format("no such asset: {}", name));
  }
  gsize size = 0;
  const auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(bytes, &size));
  Asset asset;
  asset.owner = std::shared_ptr<const void>(bytes, [](const void* owned) {
    g_bytes_unref(static_cast<GBytes*>(const_cast<void*>(owned)));
  });
  asset.bytes = std::span<const std::uint8_t>(data, size);
  asset.content_type = std::string(content_type_of(name));
  return asset;
}

void collect(const std::string& folder, const std::string& prefix, std::vector<std::string>& out) {
  char** children = g_resource_enumerate_children(bundle(), folder.c_str(),
                                                  G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (!children) return;
  for (char** child = children; *child; ++child) {
    const std::string entry = *child;
    if (entry.ends_with('/')) {
      collect(folder + entry, prefix + entry, out);
    } else {
      out.push_back(prefix + entry);
    }
  }
  g_strfreev(children);
}

// Lets go of the whole pages inside the entry at `path` (its neighbours may be in use). A
// compressed entry is a heap copy, not the mapped bundle, and is left alone.
void release_pages_of(const std::string& path) {
  guint32 flags = 0;
  if (!g_resource_get_info(bundle(), path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr, &flags,
                           nullptr) ||
      (flags & G_RESOURCE_FLAGS_COMPRESSED)) {
    return;
  }
  GBytes* bytes =
      g_resource_lookup_data(bundle(), path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (!bytes) return;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  const auto from = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (from + page - 1) / page * page;
  const std::uintptr_t end = (from + size) / page * page;
  if (end > first) {
    // The bundle is read-only; the kernel maps the pages again from the file when read.
    madvise(const_cast<char*>(data) + (first - from), end - first, MADV_DONTNEED);
  }
  g_bytes_unref(bytes);
}

std::vector<std::string> names_under(std::string_view root) {
  std::vector<std::string> names;
  collect(std::string(root), "", names);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::expected<Asset, std::string> page_asset(std::string_view name) {
  return lookup(kPagesRoot, name);
}

std::expected<Asset, std::string> icon_asset(std::string_view name) {
  return lookup(kIconsRoot, name);
}

std::vector<std::string> page_asset_names() {
  return names_under(kPagesRoot);
}
std::vector<std::string> icon_asset_names() {
  return names_under(kIconsRoot);
}

void release_asset_pages() {
  for (const std::string_view root : {kPagesRoot, kIconsRoot}) {
    for (const std::string& name : names_under(root)) release_pages_of(std::string(root) + name);
  }
}

}  // namespace skydrift::linux_shell
