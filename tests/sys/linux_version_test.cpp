/*
 * Checks the two steps that turn os-release text into one readable line: parse_os_release collects
 * the fields, and linux_version_text joins them with a kernel release. Both get their input as
 * arguments, so the tests do not depend on the machine they run on.
 */
#include "sys/linux_version.hpp"

#include <gtest/gtest.h>

namespace skydrift {
namespace {

TEST(OsRelease, ReadsQuotedUnquotedAndSkipsTheRest) {
  const auto fields = parse_os_release(
      "# a comment\n"
      "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
      "NAME=\"Debian GNU/Linux\"\n"
      "VERSION_ID=\"12\"\n"
      "ID=debian\n"
      "\n"
      "  VARIANT='Work station'  \r\n"
      "ESCAPED=\"say \\\"hi\\\" \\$HOME\"\n"
      "BROKEN=\"no end\n"
      "TRAILING=\"x\"y\n"
      "SPACED=two words\n"
      "no equals sign\n"
      "BAD-KEY=1\n"
      "EMPTY=\n"
      "ID=debian2");
  // The repeated ID keeps its last value, debian2. An unclosed quote, text after the closing
  // quote, an unquoted space or a dash in the key drops that line alone, while EMPTY stays as a
  // field with no text.
  const OsRelease expected = {
      {"PRETTY_NAME", "Debian GNU/Linux 12 (bookworm)"},
      {"NAME", "Debian GNU/Linux"},
      {"VERSION_ID", "12"},
      {"ID", "debian2"},
      {"VARIANT", "Work station"},
      {"ESCAPED", "say \"hi\" $HOME"},
      {"EMPTY", ""},
  };
  EXPECT_EQ(fields, expected);
}

TEST(LinuxVersionText, Table) {
  struct Case {
    const char* what;
    std::optional<OsRelease> os_release;
    const char* kernel;
    const char* text;
  };
  // The separators are fixed, so a missing VERSION_ID leaves the space before the comma.
  const Case cases[] = {
      {"full", OsRelease{{"NAME", "Debian GNU/Linux"}, {"VERSION_ID", "12"}}, "6.1.0-18-amd64",
       "Debian GNU/Linux 12, kernel 6.1.0-18-amd64"},
      {"no VERSION_ID (a rolling release)", OsRelease{{"NAME", "Arch Linux"}}, "6.7.4-arch1-1",
       "Arch Linux , kernel 6.7.4-arch1-1"},
      {"NAME defaults to Linux", OsRelease{{"VERSION_ID", "3"}}, "6.1.0", "Linux 3, kernel 6.1.0"},
      {"no kernel release", OsRelease{{"NAME", "Debian GNU/Linux"}, {"VERSION_ID", "12"}}, "",
       "Debian GNU/Linux 12, kernel "},
      {"no os-release", std::nullopt, "6.1.0", "unknown (os-release)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(linux_version_text(c.os_release, c.kernel), c.text) << c.what;
  }
}

}  // namespace
}  // namespace skydrift
