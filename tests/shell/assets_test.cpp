// The bundle compiled into the executable: what ui/ and icons/ held at build time.
#include "platform/linux/shell/assets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/linux/shell/asset_names.hpp"

namespace skydrift::linux_shell {
namespace {

const std::filesystem::path kSource = SKYDRIFT_SOURCE_DIR;

std::vector<std::uint8_t> read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> files_under(const std::filesystem::path& root) {
  std::vector<std::string> names;
  if (!std::filesystem::exists(root)) return names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = std::filesystem::relative(entry.path(), root).generic_string();
    const bool skipped = name.starts_with('.') || name.find("/.") != std::string::npos ||
                         name.ends_with('~') || name.ends_with(".part") || name.ends_with(".tmp");
    if (is_asset_name(name) && !skipped) {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// What the app asks the bundle for: the show page, its script and its video; a tray image
// for every style, size and taskbar theme the tray can choose.
TEST(Assets, TheBundleHoldsWhatTheAppLoads) {
  for (const char* name : {"index.html", "show.js", "show/fly-2016.webm"}) {
    const auto asset = page_asset(name);
    ASSERT_TRUE(asset.has_value()) << name << ": " << asset.error();
    EXPECT_FALSE(asset->bytes.empty()) << name;
  }
  std::vector<std::string> images;
  for (const int size : {16, 20, 24, 32, 40, 48}) {
    for (const char* style : {"tight", "tall", "plate", "mono-dark", "mono-light"}) {
      images.push_back(std::string(style) + "-" + std::to_string(size) + ".png");
    }
  }
  for (const auto& name : images) {
    const auto icon = icon_asset(name);
    ASSERT_TRUE(icon.has_value()) << name << ": " << icon.error();
    EXPECT_FALSE(icon->bytes.empty()) << name;
    EXPECT_EQ(icon->content_type, "image/png") << name;
  }
}

// Nothing in the folders is left out of the bundle and nothing stale stays in it.
TEST(Assets, TheBundleHoldsExactlyTheFilesOfUiAndIcons) {
  EXPECT_EQ(page_asset_names(), files_under(kSource / "ui"));
  EXPECT_EQ(icon_asset_names(), files_under(kSource / "icons"));
}

TEST(Assets, EveryPageAssetHasItsBytesAndType) {
  const auto names = page_asset_names();
  ASSERT_FALSE(names.empty());
  for (const auto& name : names) {
    auto asset = page_asset(name);
    ASSERT_TRUE(asset.has_value()) << name << ": " << asset.error();
    const auto expected = read(kSource / "ui" / name);
    EXPECT_TRUE(
        std::equal(asset->bytes.begin(), asset->bytes.end(), expected.begin(), expected.end()))
        << name;
    EXPECT_EQ(asset->content_type, content_type_of(name)) << name;
  }
}

TEST(Assets, IconsAreFoundByName) {
  const auto names = icon_asset_names();
  ASSERT_FALSE(names.empty());
  auto icon = icon_asset(names.front());
  ASSERT_TRUE(icon.has_value()) << icon.error();
  EXPECT_EQ(icon->bytes.size(), read(kSource / "icons" / names.front()).size());
  // The pages and the icons are separate: an icon is not a page.
  EXPECT_FALSE(page_asset(names.front()).has_value());
}

// Rss in kB of the mapping of this process that holds `address`.
long resident_kb_of_mapping_at(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    const auto dash = line.find('-');
    const auto space = line.find(' ');
    if (dash != std::string::npos && space != std::string::npos && dash < space &&
        line.find(':') > space) {
      const std::uintptr_t from = std::stoull(line.substr(0, dash), nullptr, 16);
      const std::uintptr_t to = std::stoull(line.substr(dash + 1, space - dash - 1), nullptr, 16);
      inside = from <= at && at < to;
    } else if (inside && line.starts_with("Rss:")) {
      return std::atol(line.c_str() + 4);
    }
  }
  return -1;
}

// After a show the app lets go of the bundle's pages it read; a held asset reads the same after.
TEST(Assets, LettingThePagesGoKeepsEveryByte) {
  auto video = page_asset("show/fly-2016.webm");
  ASSERT_TRUE(video.has_value()) << video.error();
  const auto expected = read(kSource / "ui" / "show" / "fly-2016.webm");
  ASSERT_GT(expected.size(), std::size_t{1} << 20);
  EXPECT_TRUE(std::equal(video->bytes.begin(), video->bytes.end(), expected.begin(),
                         expected.end()));  // every page of it read, so resident
  const long read_kb = resident_kb_of_mapping_at(video->bytes.data());
  ASSERT_GT(read_kb, 0);

  release_asset_pages();
  const long after_kb = resident_kb_of_mapping_at(video->bytes.data());
  EXPECT_LT(after_kb, read_kb - static_cast<long>(expected.size() / 1024 / 2))
      << "the video's pages stayed: " << read_kb << " kB, then " << after_kb << " kB";
  EXPECT_TRUE(
      std::equal(video->bytes.begin(), video->bytes.end(), expected.begin(), expected.end()));
  auto again = page_asset("show/fly-2016.webm");
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_TRUE(
      std::equal(again->bytes.begin(), again->bytes.end(), expected.begin(), expected.end()));
}

TEST(Assets, AnythingElseIsAnError) {
  for (const char* name : {"nothing.html", "../ui/index.html", "show/../index.html", "",
                           "index.html?id=1", "/index.html", "app/index.html", "icons/x.png"}) {
    auto asset = page_asset(name);
    EXPECT_FALSE(asset.has_value()) << name;
  }
  EXPECT_FALSE(icon_asset("../ui/index.html").has_value());
}

}  // namespace
}  // namespace skydrift::linux_shell
