/*
 * Runs whole requests through answer_asset_request against a bundle held in memory, and checks the
 * status, headers and body that come back. Each test builds its own FakeBundle and passes its
 * lookup in, so neither files nor a web view are involved. The expected bodies come from the same
 * bundle, and the video's bytes are chosen so that a slice shows where it was cut.
 */
#include "platform/web_assets/asset_response.hpp"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>

#include "platform/web_assets/asset_names.hpp"

namespace skydrift::web_assets {
namespace {

constexpr std::string_view kBase = "https://skydrift.example/";

// The bundle's names, each with a body of its own (a hundred bytes for the video).
class FakeBundle {
 public:
  FakeBundle() {
    for (const char* name : {"index.html", "show.js", "show/fly-2016.webm", "panel.html",
                             "panel.js", "panel.css", "skydrift.css", "app-icon.svg"}) {
      bodies_.emplace(name, fmt::format("<{}>", name));
    }
    // The entry is already in the map with a text body, which is overwritten here. At 100 bytes
    // the highest value is 99, so it fits a char whether or not char is signed.
    std::string& video = bodies_["show/fly-2016.webm"];
    video.resize(100);
    for (std::size_t i = 0; i < video.size(); ++i) video[i] = static_cast<char>(i);  // byte i is i
  }
  // The callable keeps a pointer to this bundle, and the assets it gives out only view the strings
  // in bodies_, so the bundle has to outlive both. Nothing changes bodies_ after the constructor,
  // which keeps those views valid.
  AssetLookup lookup() const {
    return [this](std::string_view name) -> std::expected<Asset, std::string> {
      // The map's default comparison takes only std::string keys, hence the copy of the view.
      auto found = bodies_.find(std::string(name));
      if (found == bodies_.end()) return std::unexpected(fmt::format("no such asset: {}", name));
      Asset asset;
      asset.bytes = std::span(reinterpret_cast<const std::uint8_t*>(found->second.data()),
                              found->second.size());
      asset.content_type = std::string(content_type_of(name));
      return asset;
    };
  }
  const std::map<std::string, std::string>& bodies() const { return bodies_; }

 private:
  std::map<std::string, std::string> bodies_;
};

// The name must match exactly, letter case included, and the first match wins. An absent header
// gives nullopt, which differs from a header with an empty value.
std::optional<std::string> header(const AssetResponse& response, std::string_view name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

std::string body_text(const AssetResponse& response) {
  // Pointer and length are passed together so that zero bytes survive: the video's body begins
  // with one, and a C string would end there.
  return {reinterpret_cast<const char*>(response.body.data()), response.body.size()};
}

TEST(AssetResponse, EveryBundleNameWholeWithItsTypeAndThePolicy) {
  const FakeBundle bundle;
  for (const auto& [name, body] : bundle.bodies()) {
    // The lookup matches names exactly, so this succeeds only if the query and fragment are
    // dropped first.
    const auto response =
        answer_asset_request(fmt::format("{}{}?id=1#x", kBase, name), kBase, "", bundle.lookup());
    EXPECT_EQ(response.status, 200) << name;
    EXPECT_EQ(response.reason, "OK");
    EXPECT_EQ(body_text(response), body) << name;
    // The fake asset's type comes from content_type_of as well, so this shows that the type is
    // carried through, not that it is the right one.
    EXPECT_EQ(header(response, "Content-Type"), std::string(content_type_of(name))) << name;
    EXPECT_EQ(header(response, "Content-Length"), fmt::format("{}", body.size())) << name;
    EXPECT_EQ(header(response, "Content-Security-Policy"), std::string(kContentPolicy));
    EXPECT_EQ(header(response, "Accept-Ranges"), "bytes");
    EXPECT_FALSE(header(response, "Content-Range").has_value()) << name;
  }
}

TEST(AssetResponse, RangesOfTheVideo) {
  const FakeBundle bundle;
  const std::string url = fmt::format("{}show/fly-2016.webm", kBase);
  struct Case {
    const char* range;
    int status;
    const char* content_range;  // nullptr: none
    // The value expected in the body's first byte, which is also its offset in the video; not
    // looked at when length is 0.
    std::size_t first, length;
  };
  // An end past the body is cut to the last byte: 90-500 of 100 bytes gives 90-99, ten bytes. A
  // suffix counts from the end: -30 starts at 100 - 30 = 70. A start at the size, or a suffix of
  // zero, leaves nothing to send and gives 416.
  for (const Case& c : std::initializer_list<Case>{
           {"bytes=0-", 206, "bytes 0-99/100", 0, 100},
           {"bytes=10-19", 206, "bytes 10-19/100", 10, 10},
           {"bytes=90-500", 206, "bytes 90-99/100", 90, 10},
           {"bytes=-30", 206, "bytes 70-99/100", 70, 30},
           {"bytes=100-", 416, "bytes */100", 0, 0},
           {"bytes=-0", 416, "bytes */100", 0, 0},
           // Forms this server does not take give the whole body, as HTTP allows.
           {"bytes=20-10", 200, nullptr, 0, 100},
           {"bytes=0-1,5-6", 200, nullptr, 0, 100},
           {"items=0-5", 200, nullptr, 0, 100},
       }) {
    const auto response = answer_asset_request(url, kBase, c.range, bundle.lookup());
    EXPECT_EQ(response.status, c.status) << c.range;
    if (c.content_range) {
      EXPECT_EQ(header(response, "Content-Range"), c.content_range) << c.range;
    } else {
      EXPECT_FALSE(header(response, "Content-Range").has_value()) << c.range;
    }
    // The length is that of the part sent, not of the whole video.
    EXPECT_EQ(header(response, "Content-Length"), fmt::format("{}", c.length)) << c.range;
    // Must stop the test on a mismatch, because body[0] is read next.
    ASSERT_EQ(response.body.size(), c.length) << c.range;
    if (c.length > 0) {
      EXPECT_EQ(response.body[0], c.first) << c.range;
    }
    // Holds for the 416 rows too, although their body is empty.
    EXPECT_EQ(header(response, "Content-Type"), "video/webm");
  }
}

TEST(AssetResponse, NotFoundForAnythingElse) {
  const FakeBundle bundle;
  for (const std::string& url : {
           // A well-formed name the bundle lacks, then names that climb or are empty, then URLs
           // outside the base.
           fmt::format("{}missing.html", kBase),
           fmt::format("{}../index.html", kBase),
           fmt::format("{}show/../index.html", kBase),
           fmt::format("{}%2e%2e/index.html", kBase),
           fmt::format("{}show\\..\\index.html", kBase),
           fmt::format("{}", kBase),
           std::string("https://skydrift.example.evil/index.html"),
           std::string("https://example.com/index.html"),
           std::string("file:///C:/Windows/win.ini"),
       }) {
    // The range would be valid for any body that is not empty, so a 206 or 416 here would mean it
    // was weighed before the name was found.
    const auto response = answer_asset_request(url, kBase, "bytes=0-", bundle.lookup());
    EXPECT_EQ(response.status, 404) << url;
    EXPECT_TRUE(response.body.empty()) << url;
    EXPECT_FALSE(response.why.empty()) << url;
    EXPECT_EQ(header(response, "Content-Security-Policy"), std::string(kContentPolicy));
  }
}

TEST(AssetResponse, HeaderBlockJoinsWithCrlf) {
  AssetResponse response;
  response.headers = {{"Content-Type", "text/html"}, {"Content-Length", "3"}};
  // CRLF stands only between headers, with none after the last.
  EXPECT_EQ(header_block(response), "Content-Type: text/html\r\nContent-Length: 3");
}

}  // namespace
}  // namespace skydrift::web_assets
