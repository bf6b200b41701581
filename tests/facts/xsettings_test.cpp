// Decoding the XSETTINGS manager's property, and how its values take part in the scheme.
#include "platform/linux/facts/xsettings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/facts/theme.hpp"

namespace skydrift::linux_facts {
namespace {

// The property's bytes as a manager writes them, in either byte order.
class Property {
 public:
  // Lays down the 12-byte header: the byte order and three unused bytes, the serial at offset 4
  // and the count at offset 8.
  explicit Property(bool big_endian) : big_(big_endian) {
    bytes_ = {static_cast<std::uint8_t>(big_ ? 1 : 0), 0, 0, 0};
    card(7, 4);  // serial
    card(0, 4);  // the count, set as settings are added
  }
  // The value fills four bytes, so no padding follows it.
  Property& integer(const std::string& name, std::uint32_t value) {
    head(0, name);
    card(value, 4);
    return *this;
  }
  // The length written is that of the text without padding: "Adwaita" is stored as 7, then its
  // seven bytes and one zero.
  Property& text(const std::string& name, const std::string& value) {
    head(1, name);
    card(static_cast<std::uint32_t>(value.size()), 4);
    bytes_.insert(bytes_.end(), value.begin(), value.end());
    pad(value.size());
    return *this;
  }
  // The eight bytes are fillers. What matters is their number, which a reader has to skip to find
  // the next setting.
  Property& colour(const std::string& name) {
    head(2, name);
    bytes_.insert(bytes_.end(), {1, 2, 3, 4, 5, 6, 7, 8});
    return *this;
  }
  std::vector<std::uint8_t> bytes() const { return bytes_; }

 private:
  // Writes the low `size` bytes of the value: 7 in four bytes becomes 0, 0, 0, 7 with the big end
  // first and 7, 0, 0, 0 otherwise.
  void card(std::uint32_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      const std::size_t shift = 8 * (big_ ? size - 1 - i : i);
      bytes_.push_back(static_cast<std::uint8_t>(value >> shift));
    }
  }
  // Takes the length of what was just written and fills up to a multiple of four: 13 adds 3. The
  // outer remainder makes 8 add 0 instead of 4.
  void pad(std::size_t n) { bytes_.resize(bytes_.size() + (4 - n % 4) % 4, 0); }
  // Writes the part that the three setting types share, then updates the count in the header, so
  // bytes() is consistent after any setting.
  void head(std::uint8_t type, const std::string& name) {
    bytes_.push_back(type);
    bytes_.push_back(0);
    card(static_cast<std::uint32_t>(name.size()), 2);
    bytes_.insert(bytes_.end(), name.begin(), name.end());
    pad(name.size());
    card(3, 4);  // last-change serial
    ++count_;
    const std::size_t at = 8;
    for (std::size_t i = 0; i < 4; ++i) {
      const std::size_t shift = 8 * (big_ ? 3 - i : i);
      bytes_[at + i] = static_cast<std::uint8_t>(count_ >> shift);
    }
  }
  bool big_;
  std::uint32_t count_ = 0;
  std::vector<std::uint8_t> bytes_;
};

TEST(XSettings, TheThemeNameAndPreferDarkInEitherByteOrder) {
  for (const bool big : {false, true}) {
    SCOPED_TRACE(big ? "MSB first" : "LSB first");
    // The theme settings come last, behind one setting of each type, so a wrong size for any of
    // them would lose the name.
    const auto bytes = Property(big)
                           .integer("Xft/DPI", 98304)
                           .colour("Gtk/ColorScheme")
                           .text("Net/IconThemeName", "Adwaita")
                           .text("Net/ThemeName", "Arc-Darker")
                           .integer("Gtk/ApplicationPreferDarkTheme", 1)
                           .bytes();
    const auto theme = parse_xsettings(bytes);
    ASSERT_TRUE(theme);
    EXPECT_EQ(theme->theme_name, std::optional<std::string>("Arc-Darker"));
    EXPECT_EQ(theme->prefer_dark, std::optional<bool>(true));
  }
  // A well-formed property without theme settings is still accepted, with both values empty.
  const auto none = parse_xsettings(Property(false).text("Net/IconThemeName", "Papirus").bytes());
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->theme_name);
  EXPECT_FALSE(none->prefer_dark);
  // An explicit 0 is a stored false, which differs from a missing setting.
  const auto off =
      parse_xsettings(Property(false).integer("Gtk/ApplicationPreferDarkTheme", 0).bytes());
  ASSERT_TRUE(off);
  EXPECT_EQ(off->prefer_dark, std::optional<bool>(false));
}

TEST(XSettings, BrokenPropertiesAreRefused) {
  const auto whole = Property(false).text("Net/ThemeName", "Adwaita").bytes();
  // Tries each shorter length from 0 to 47 of the 48 bytes, so even the loss of the final padding
  // byte is refused.
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(parse_xsettings(std::span(whole.data(), cut)));
  }
  auto order = whole;
  order[0] = 2;  // no such byte order
  EXPECT_FALSE(parse_xsettings(order));
  auto type = whole;
  // Offset 12 is the first byte after the header, the type of the first setting.
  type[12] = 3;  // no such setting type
  EXPECT_FALSE(parse_xsettings(type));
  auto length = whole;
  // Offset 14 is the low byte of the name's length in this byte order, so 13 becomes 255.
  length[14] = 0xFF;  // a name longer than the property
  EXPECT_FALSE(parse_xsettings(length));
}

TEST(XSettings, ItsPlaceInGtksScheme) {
  const XSettingsTheme light{"Adwaita", std::nullopt};
  const XSettingsTheme dark_name{"Adwaita-dark", std::nullopt};
  const XSettingsTheme prefer_dark{"Adwaita", true};
  const XSettingsTheme nothing{};
  const std::string dark_ini = "[Settings]\ngtk-application-prefer-dark-theme=true\n";
  // An empty `published` means no manager at all, while `nothing` is a manager that publishes
  // neither value.
  struct Row {
    const char* what;
    std::optional<std::string_view> variable;
    std::optional<XSettingsTheme> published;
    std::optional<std::string_view> user_ini;
    ColourScheme expected;
  };
  // Where sources disagree, the rows fix the order: GTK_THEME, then the manager, then
  // settings.ini. Within the manager's values, prefer-dark beats the name.
  const Row rows[] = {
      {"a light theme name", {}, light, {}, ColourScheme::Light},
      {"a dark theme name", {}, dark_name, {}, ColourScheme::Dark},
      {"prefer-dark over a light name", {}, prefer_dark, {}, ColourScheme::Dark},
      {"the manager over settings.ini", {}, light, dark_ini, ColourScheme::Light},
      {"a manager with no theme defers to settings.ini", {}, nothing, dark_ini, ColourScheme::Dark},
      {"GTK_THEME over the manager", "Adwaita:dark", light, {}, ColourScheme::Dark},
      {"no manager", {}, std::nullopt, {}, ColourScheme::Unknown},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(gtk_scheme(r.variable, r.published, r.user_ini, std::nullopt), r.expected);
  }
}

}  // namespace
}  // namespace skydrift::linux_facts
