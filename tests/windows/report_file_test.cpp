// A report file on a desktop whose folder name is not ASCII: written there, its path told in
// UTF-8.
#include "modes/report_file.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "main/temp_folder.hpp"
#include "main/utf16.hpp"

namespace skydrift {
namespace {

using testing::TempFolder;

std::string utf8_of(const std::filesystem::path& path) {
  return utf8_from_utf16(path.wstring());
}

TEST(WindowsReportFile, ADesktopWithANonAsciiNameGetsTheFile) {
  TempFolder folder;
  const std::wstring user = utf16_from_utf8("Zo\xC3\xAB \xC3\x96lander");
  const auto desktop = folder.path() / user / L"Desktop";
  const auto temp = folder.path() / L"Temp";
  std::filesystem::create_directories(desktop);
  std::filesystem::create_directories(temp);
  const auto written =
      write_report_file(utf8_of(desktop), utf8_of(temp), "Skydrift-report.txt", "a\nb\n");
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, utf8_of(desktop / L"Skydrift-report.txt"));
  EXPECT_EQ(testing::read_file(desktop / L"Skydrift-report.txt"), "a\r\nb\r\n");
  EXPECT_FALSE(std::filesystem::exists(temp / L"Skydrift-report.txt"));
}

}  // namespace
}  // namespace skydrift
