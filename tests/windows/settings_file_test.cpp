// The settings file on Windows: a save while another program holds the file open without
// delete sharing, a file another program has locked, and a settings folder whose name is not
// ASCII.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "main/settings.hpp"
#include "main/temp_folder.hpp"
#include "main/utf16.hpp"

namespace skydrift {
namespace {

using testing::read_file;
using testing::TempFolder;

// The file open in another handle, as another program (an editor, a backup tool) holds it.
class HeldOpen {
 public:
  HeldOpen(const std::filesystem::path& path, DWORD share)
      : handle_(CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldOpen() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;
  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

Settings muted() {
  Settings s;
  s.muted = true;
  return s;
}

Settings hourly() {
  Settings s;
  s.mode = "hourly";
  return s;
}

TEST(WindowsSettingsFile, ASaveOverAFileHeldWithoutShareDeleteFailsAndKeepsTheLastDocument) {
  TempFolder folder;
  const auto path = settings_path_in(folder.path());
  ASSERT_TRUE(save_settings(muted(), path));
  {
    HeldOpen other(path, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(other.held());
    const auto saved = save_settings(hourly(), path);
    ASSERT_FALSE(saved);
    // One line: the step, then the system's reason.
    EXPECT_THAT(saved.error(), ::testing::StartsWith("rename: "));
    EXPECT_GT(saved.error().size(), std::string("rename: ").size());
    EXPECT_EQ(saved.error().find_first_of("\r\n"), std::string::npos) << saved.error();
    EXPECT_EQ(read_file(path), render_settings(muted()));
    EXPECT_EQ(load_settings(path), muted());
  }
  // Once the other handle is gone, the next save goes through and leaves no temporary file.
  ASSERT_TRUE(save_settings(hourly(), path));
  EXPECT_EQ(load_settings(path), hourly());
  EXPECT_FALSE(std::filesystem::exists(temporary_settings_path(path)));
}

TEST(WindowsSettingsFile, AFileLockedByAnotherProgramLoadsAsTheDefaults) {
  TempFolder folder;
  const auto path = settings_path_in(folder.path());
  ASSERT_TRUE(save_settings(muted(), path));
  {
    HeldOpen other(path, 0);
    ASSERT_TRUE(other.held());
    EXPECT_EQ(load_settings(path), Settings{});
  }
  EXPECT_EQ(load_settings(path), muted());
}

TEST(WindowsSettingsFile, AFolderWithANonAsciiNameIsWrittenAndReadBack) {
  TempFolder folder;
  const std::string user = "Zo\xC3\xAB \xC3\x96lander";
  const auto config = folder.path() / utf16_from_utf8(user) / L"AppData" / L"Roaming";
  const auto path = settings_path_in(config);
  ASSERT_TRUE(save_settings(hourly(), path));
  EXPECT_EQ(load_settings(path), hourly());
  EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
  // The folder carries the name itself, as the system lists it.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    names.push_back(utf8_from_utf16(entry.path().filename().wstring()));
  }
  EXPECT_THAT(names, ::testing::ElementsAre(user));
}

}  // namespace
}  // namespace skydrift
