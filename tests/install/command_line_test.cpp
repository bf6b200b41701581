// What the command line gets answered before the app starts, and what goes on to the app.
#include "main/command_line.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace skydrift {
namespace {

// Passed to every call below, so expected and actual texts are built from the same identity.
constexpr const char* kIdentity = "1.0.0 (git abc1234, built 2026-11-10 19:57 UTC)";

// `args` holds the whole argv, program name first. `answer` is only a label; the loop below turns
// it into the full text to compare with.
struct Case {
  std::vector<std::string> args;
  std::optional<std::string> answer;  // "version", "help" or nothing
};

TEST(CommandLine, OnlyHelpAndVersionAreAnsweredTheFirstOfThemWins) {
  const std::vector<Case> cases = {
      {{"skydrift"}, std::nullopt},
      {{"skydrift", "--version"}, "version"},
      {{"skydrift", "--help"}, "help"},
      {{"skydrift", "--autostart", "--version"}, "version"},
      {{"skydrift", "--help", "--version"}, "help"},
      {{"skydrift", "--version", "--help"}, "version"},
      {{"skydrift", "--autostart"}, std::nullopt},
      {{"skydrift", "--bogus", "file.txt"}, std::nullopt},
      {{"skydrift", "-h"}, std::nullopt},
      {{"skydrift", "-v"}, std::nullopt},
      {{"skydrift", "--Version"}, std::nullopt},
      {{"skydrift", "--version=1"}, std::nullopt},
      {{"skydrift", "--", "--help"}, std::nullopt},
      // The program's own name is never an option.
      {{"--help"}, std::nullopt},
      {{}, std::nullopt},
  };
  // A row without a label leaves `expected` empty, and an empty optional equals no string, so such
  // a row passes only if the function gives no answer at all, not even an empty text.
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    std::optional<std::string> expected;
    if (c.answer == "version") expected = version_text(kIdentity);
    if (c.answer == "help") expected = help_text(kIdentity);
    EXPECT_EQ(answer_without_starting(c.args, kIdentity), expected) << joined;
  }
}

TEST(CommandLine, VersionIsTheProductAndTheBuildIdentityOnOneLine) {
  // The identity brings its own brackets; the function adds the product name and one line end. The
  // install test relies on this exact shape to get the identity back.
  EXPECT_EQ(version_text(kIdentity), "Skydrift 1.0.0 (git abc1234, built 2026-11-10 19:57 UTC)\n");
}

TEST(CommandLine, HelpSaysWhatItIsHowToUseItAndWhereTheSettingsLive) {
  const std::string help = help_text(kIdentity);
  EXPECT_TRUE(help.starts_with(version_text(kIdentity))) << help;
  EXPECT_NE(help.find("Skydrift: a car flies over the desktop"), std::string::npos) << help;
  EXPECT_NE(help.find("Usage: skydrift [--help | --version]\n"), std::string::npos) << help;
  EXPECT_NE(help.find("$XDG_CONFIG_HOME/com.brightmoor.skydrift/settings.json"), std::string::npos)
      << help;
  EXPECT_NE(help.find("~/.config/com.brightmoor.skydrift/settings.json"), std::string::npos)
      << help;
  EXPECT_TRUE(help.ends_with("\n"));
  // A few lines, each shorter than an 80-column terminal.
  std::size_t lines = 0, start = 0;
  // `end - start` is the line's length without its line end: "ab\ncd\n" gives 2 and 2, and two
  // lines. Text after the last line end would not be measured, which is why the check above wants
  // the help to end with one.
  for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LT(end - start, 80u) << help.substr(start, end - start);
    ++lines;
  }
  EXPECT_LE(lines, 15u);
}

}  // namespace
}  // namespace skydrift
