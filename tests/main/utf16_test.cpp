// The UTF-8 and UTF-16 conversions of the Win32 edge: text in every plane both ways, and
// ill-formed input (invalid UTF-8, unpaired surrogates) replaced, never an error.
#include "main/utf16.hpp"

#include <gtest/gtest.h>

#include <string>

namespace skydrift {
namespace {

TEST(Utf16, WellFormedTextGoesBothWaysUnchanged) {
  const struct {
    std::string utf8;
    std::wstring utf16;
  } cases[] = {
      {"", L""},
      {"Skydrift", L"Skydrift"},
      {"Zo\xC3\xAB \xC3\x96lander",
       {L'Z', L'o', 0x00EB, L' ', 0x00D6, L'l', L'a', L'n', L'd', L'e', L'r'}},
      {"\xE2\x82\xAC\xEF\xBF\xBF", {0x20AC, 0xFFFF}},
      {"\xF0\x9F\x9A\x97 \xF4\x8F\xBF\xBF", {0xD83D, 0xDE97, L' ', 0xDBFF, 0xDFFF}},
      {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf16_from_utf8(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(utf8_from_utf16(c.utf16), c.utf8) << c.utf8;
  }
}

TEST(Utf16, EachIllFormedPartOfUtf8BecomesOneReplacement) {
  constexpr wchar_t r = 0xFFFD;
  const struct {
    const char* name;
    std::string utf8;
    std::wstring utf16;
  } cases[] = {
      {"a stray continuation byte", "a\x80z", {L'a', r, L'z'}},
      {"a lead byte cut short at the end", "a\xE2\x82", {L'a', r}},
      {"a lead byte cut short by ASCII", "\xE2\x82z", {r, L'z'}},
      {"an overlong slash", "\xC0\xAF", {r, r}},
      {"an overlong three-byte form", "\xE0\x80\xAF", {r, r, r}},
      {"an encoded surrogate", "\xED\xA0\x80", {r, r, r}},
      {"a point past U+10FFFF", "\xF4\x90\x80\x80", {r, r, r, r}},
      {"bytes that are never UTF-8", "\xFE\xFF", {r, r}},
      {"a four-byte form missing its last byte", "\xF0\x9F\x9A!", {r, L'!'}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf16_from_utf8(c.utf8), c.utf16) << c.name;
    // What comes back is well-formed: the replacements themselves.
    EXPECT_EQ(utf16_from_utf8(utf8_from_utf16(c.utf16)), c.utf16) << c.name;
  }
}

TEST(Utf16, AnUnpairedSurrogateBecomesAReplacement) {
  const std::string r = "\xEF\xBF\xBD";
  const struct {
    const char* name;
    std::wstring utf16;
    std::string utf8;
  } cases[] = {
      {"a lone high surrogate at the end", {L'a', 0xD83D}, "a" + r},
      {"a high surrogate before a letter", {0xD83D, L'b'}, r + "b"},
      {"a lone low surrogate", {0xDE97, L'c'}, r + "c"},
      {"two high surrogates then a low one", {0xD83D, 0xD83D, 0xDE97}, r + "\xF0\x9F\x9A\x97"},
      {"a low surrogate before a high one", {0xDE97, 0xD83D}, r + r},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_from_utf16(c.utf16), c.utf8) << c.name;
}

}  // namespace
}  // namespace skydrift
