/*
 * Pins down which strings count as asset names, how a name is cut out of a URL under a base and
 * put back under it, and which content type its extension gives. The tests share no state and call
 * the functions directly on literal input.
 */
#include "platform/web_assets/asset_names.hpp"

#include <gtest/gtest.h>

#include <initializer_list>

namespace skydrift::web_assets {
namespace {

TEST(AssetNames, OnlyPlainRelativeNamesAreNames) {
  struct Case {
    const char* name;
    bool ok;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"index.html", true},
           {"show/fly-2016.webm", true},
           {"app-icon.svg", true},
           {"", false},
           {"..", false},
           {"show/../index.html", false},
           {"../etc/passwd", false},
           {"./index.html", false},
           {"/index.html", false},
           {"show//fly.webm", false},
           {"show/", false},
           {"index.html?id=1", false},
           {"%2e%2e/x", false},
           {"a b.html", false},
           {"back\\slash", false},
       }) {
    EXPECT_EQ(is_asset_name(c.name), c.ok) << c.name;
  }
}

TEST(AssetNames, NamesUnderEitherPlatformsBase) {
  for (const char* base : {"skydrift://app/", "https://skydrift.example/"}) {
    // The URL carries a query and a fragment, and both must be gone from the extracted name.
    const std::string url = std::string(base) + "show/fly-2016.webm?x=1#t=2";
    EXPECT_EQ(asset_name_under(url, base).value(), "show/fly-2016.webm") << base;
    // The other direction keeps the query: only the base is put before the text.
    EXPECT_EQ(app_url_under("index.html?id=3", base).value(),
              std::string(base) + "index.html?id=3");
    EXPECT_FALSE(asset_name_under(std::string(base) + "../x", base).has_value()) << base;
  }
  // The foreign host starts with the base's whole host, so a comparison that leaves out the base's
  // trailing slash would accept it.
  EXPECT_FALSE(
      asset_name_under("https://skydrift.example.evil/index.html", "https://skydrift.example/")
          .has_value());
  EXPECT_FALSE(
      asset_name_under("skydrift://app/index.html", "https://skydrift.example/").has_value());
}

TEST(AssetNames, ContentTypeByExtension) {
  EXPECT_EQ(content_type_of("index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(content_type_of("show.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(content_type_of("skydrift.css"), "text/css; charset=utf-8");
  EXPECT_EQ(content_type_of("app-icon.svg"), "image/svg+xml");
  EXPECT_EQ(content_type_of("show/fly-2016.webm"), "video/webm");
  EXPECT_EQ(content_type_of("128x128.png"), "image/png");
  EXPECT_EQ(content_type_of("links.json"), "application/json");
  // Without an extension the type falls back to the generic binary one, not to an empty text.
  EXPECT_EQ(content_type_of("noextension"), "application/octet-stream");
}

}  // namespace
}  // namespace skydrift::web_assets
