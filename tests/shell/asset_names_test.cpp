/*
 * Checks the two directions between page addresses and bundle names: asset_name_of_url takes a URL
 * down to a bare name, app_url_of builds a URL from a page, and both must refuse other origins and
 * paths that climb with "..".
 */
#include "platform/linux/shell/asset_names.hpp"

#include <gtest/gtest.h>

namespace skydrift::linux_shell {
namespace {

TEST(AssetNames, UrlGivesTheNameWithoutQueryOrFragment) {
  struct Case {
    const char* url;
    const char* name;  // nullptr: an error
  };
  // The inner braces have no type of their own, so the list must name Case. Dots after the "?" do
  // no harm: "show.js?../../etc" gives "show.js", while "?index.html" leaves an empty name, an
  // error.
  for (const Case& c : std::initializer_list<Case>{
           {"skydrift://app/index.html", "index.html"},
           {"skydrift://app/index.html?id=1&selftest=0&ready=1&muted=0", "index.html"},
           {"skydrift://app/show/fly-2016.webm#t=3", "show/fly-2016.webm"},
           {"skydrift://app/show.js?../../etc", "show.js"},
           {"skydrift://app/", nullptr},
           {"skydrift://app/?index.html", nullptr},
           {"skydrift://app/../index.html", nullptr},
           {"skydrift://other/index.html", nullptr},
           {"file:///etc/passwd", nullptr},
           {"https://example.com/index.html", nullptr},
       }) {
    auto name = asset_name_of_url(c.url);
    if (c.name) {
      // ASSERT leaves the test on failure, so *name below is read only when a value exists;
      // error() is evaluated only when the check fails.
      ASSERT_TRUE(name.has_value()) << c.url << ": " << name.error();
      EXPECT_EQ(*name, c.name);
    } else {
      EXPECT_FALSE(name.has_value()) << c.url << " gave " << *name;
    }
  }
}

TEST(AssetNames, PageGivesAnAppUrl) {
  // Unlike the name lookup, the query is kept here.
  EXPECT_EQ(app_url_of("index.html?id=3").value(), "skydrift://app/index.html?id=3");
  EXPECT_EQ(app_url_of("skydrift://app/panel.html").value(), "skydrift://app/panel.html");
  EXPECT_FALSE(app_url_of("https://example.com/").has_value());
  EXPECT_FALSE(app_url_of("../index.html").has_value());
}

}  // namespace
}  // namespace skydrift::linux_shell
