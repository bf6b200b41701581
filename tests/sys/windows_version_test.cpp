/*
 * Checks how the registry's version values become one line of text, and how the build text is read
 * as a number. The registry can still name Windows 11 "Windows 10", so the build number decides
 * which name is shown, with 22000 as the border.
 */
#include "sys/windows_version.hpp"

#include <gtest/gtest.h>

namespace skydrift {
namespace {

struct VersionCase {
  const char* what;
  // None means that the key did not open, which has a text of its own. An opened key without
  // values still gives the separators.
  std::optional<WindowsVersionValues> key;
  const char* text;
};

TEST(WindowsVersionText, Table) {
  // The build is printed as it stands in the key, even when it is no number: 22631x keeps the
  // Windows 10 name yet shows as 22631x.5.
  const VersionCase cases[] = {
      {"Windows 11 from build 22000 on",
       WindowsVersionValues{"22631", 4317, "Windows 10 Pro", "23H2"},
       "Windows 11 Pro 23H2, build 22631.4317"},
      {"first Windows 11 build", WindowsVersionValues{"22000", 1, "Windows 10 Home", "21H2"},
       "Windows 11 Home 21H2, build 22000.1"},
      {"below 22000 the name stays", WindowsVersionValues{"19045", 3930, "Windows 10 Pro", "22H2"},
       "Windows 10 Pro 22H2, build 19045.3930"},
      {"every occurrence replaced",
       WindowsVersionValues{"22631", 1, "Windows 10 Pro / Windows 10", "23H2"},
       "Windows 11 Pro / Windows 11 23H2, build 22631.1"},
      {"missing UBR", WindowsVersionValues{"22631", std::nullopt, "Windows 10 Pro", "23H2"},
       "Windows 11 Pro 23H2, build 22631"},
      {"missing display version", WindowsVersionValues{"19045", 3930, "Windows 10 Pro", {}},
       "Windows 10 Pro , build 19045.3930"},
      {"UBR 0 is still shown", WindowsVersionValues{"19045", 0, "Windows 10 Pro", "22H2"},
       "Windows 10 Pro 22H2, build 19045.0"},
      {"unparsable build keeps the name",
       WindowsVersionValues{"22631x", 5, "Windows 10 Pro", "23H2"},
       "Windows 10 Pro 23H2, build 22631x.5"},
      {"plus sign parses", WindowsVersionValues{"+22631", {}, "Windows 10 Pro", "23H2"},
       "Windows 11 Pro 23H2, build +22631"},
      {"nothing in the key", WindowsVersionValues{}, " , build "},
      {"key cannot be opened", std::nullopt, "unknown (registry)"},
  };
  for (const auto& c : cases) EXPECT_EQ(windows_version_text(c.key), c.text) << c.what;
}

TEST(WindowsBuild, Table) {
  // 0 is both a real value and the answer to unreadable text. The whole text must be decimal
  // digits after at most one plus, and 4294967296, one past the 32-bit range, gives 0 instead of
  // wrapping.
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"22631", 22631},  {"+22631", 22631},
      {"0", 0},          {"4294967295", 4294967295u},
      {"4294967296", 0}, {"", 0},
      {"+", 0},          {"-1", 0},
      {" 22631", 0},     {"22631 ", 0},
      {"22631.4317", 0}, {"0x5927", 0},
      {"++1", 0},        {"00022000", 22000},
  };
  for (const auto& [text, build] : cases) EXPECT_EQ(parse_windows_build(text), build) << text;
}

}  // namespace
}  // namespace skydrift
