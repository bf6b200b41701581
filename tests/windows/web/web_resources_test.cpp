/*
 * Compares the assets built into the exe with the files in the source tree, then serves one of
 * them through answer_asset_request with bundled_asset as the lookup. The source tree must
 * therefore be present when the tests run, at the path fixed at build time.
 */
#include "platform/windows/shell/web_resources.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "platform/web_assets/asset_names.hpp"
#include "platform/windows/shell/web_view.hpp"

namespace skydrift::win {
// Declared outside the unnamed namespace, since inside it this would name a different function
// with no definition.
std::span<const BundledAsset> bundled_asset_table();
namespace {

// Opens in binary mode, as text mode on Windows would change line endings and spoil the
// comparison. A file that cannot be opened gives an empty string, which the callers assert
// against.
std::string file_bytes(const std::string& name) {
  const std::string path = std::string(SKYDRIFT_SOURCE_DIR) + "/ui/" + name;
  std::string bytes;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    char chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
    std::fclose(file);
  }
  return bytes;
}

TEST(WebResources, TheExeHoldsEveryPageAndTheVideo) {
  std::set<std::string> names;
  for (const BundledAsset& entry : bundled_asset_table()) names.emplace(entry.name);
  for (const char* name : {"index.html", "show.js", "show/fly-2016.webm", "panel.html", "panel.js",
                           "panel.css", "skydrift.css", "app-icon.svg"}) {
    EXPECT_TRUE(names.contains(name)) << name;
  }
  // Goes through the table's own names, so an asset added later is compared too without a change
  // to the list above.
  for (const std::string& name : names) {
    auto asset = bundled_asset(name);
    ASSERT_TRUE(asset.has_value()) << asset.error();
    const std::string on_disk = file_bytes(name);
    ASSERT_FALSE(on_disk.empty()) << name;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(asset->bytes.data()), asset->bytes.size()),
              on_disk)
        << name;
    EXPECT_EQ(asset->content_type, web_assets::content_type_of(name)) << name;
  }
}

TEST(WebResources, AnythingElseIsAnError) {
  for (const char* name : {"missing.html", "../index.html", "show/../index.html", "", "INDEX.HTML",
                           "index.html?id=1"}) {
    // Names must match exactly: case counts, a query is not cut off, and ".." is not resolved even
    // where it would lead back to index.html.
    EXPECT_FALSE(bundled_asset(name).has_value()) << name;
  }
}

TEST(WebResources, TheVideoServedInRangesFromTheExe) {
  const std::string video = file_bytes("show/fly-2016.webm");
  ASSERT_GT(video.size(), 1000u);
  const std::string url = std::string(kWebAppUrl) + "show/fly-2016.webm";
  const auto whole = web_assets::answer_asset_request(url, kWebAppUrl, "", bundled_asset);
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.body.size(), video.size());
  const auto tail = web_assets::answer_asset_request(url, kWebAppUrl, "bytes=-4", bundled_asset);
  EXPECT_EQ(tail.status, 206);
  ASSERT_EQ(tail.body.size(), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(tail.body.data()), 4),
            video.substr(video.size() - 4));
  // Offsets count from 0, so a range starting at the size is one past the last byte: for 5000
  // bytes the last valid start is 4999, and "bytes=5000-" gets 416.
  const auto beyond = web_assets::answer_asset_request(
      url, kWebAppUrl, "bytes=" + std::to_string(video.size()) + "-", bundled_asset);
  EXPECT_EQ(beyond.status, 416);
  const auto other = web_assets::answer_asset_request("https://skydrift.example/../secret",
                                                      kWebAppUrl, "", bundled_asset);
  EXPECT_EQ(other.status, 404);
}

}  // namespace
}  // namespace skydrift::win
