// The style sheet that gives the desktop's UI font to the pages: its families quoted one by
// one, sans-serif after them, nothing that could end the declaration.
#include "platform/linux/shell/desktop_font.hpp"

#include <gtest/gtest.h>

namespace skydrift::linux_shell {
namespace {

TEST(DesktopFont, TheSheetQuotesEachFamilyAndEndsInSansSerif) {
  const struct {
    const char* families;
    const char* sheet;
  } cases[] = {
      {"Cantarell", R"(:root { --desktop-font: "Cantarell", sans-serif; })"},
      {"Noto Sans, DejaVu Sans",
       R"(:root { --desktop-font: "Noto Sans", "DejaVu Sans", sans-serif; })"},
      {" Ubuntu ,, ", R"(:root { --desktop-font: "Ubuntu", sans-serif; })"},
      {R"(Odd "Name" \ }; x)", R"(:root { --desktop-font: "Odd \"Name\" \\ }; x", sans-serif; })"},
      {"Line\nBreak", R"(:root { --desktop-font: "LineBreak", sans-serif; })"},
      {"", ""},
      {" , ", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(desktop_font_sheet(c.families), c.sheet) << c.families;
  }
}

}  // namespace
}  // namespace skydrift::linux_shell
