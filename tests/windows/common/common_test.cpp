// The shared Win32 helpers on Wine's real objects and registry.
#include <fmt/core.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/windows/common/error_text.hpp"
#include "platform/windows/common/handles.hpp"
#include "platform/windows/common/registry.hpp"
#include "platform/windows/common/wide.hpp"

namespace skydrift::win {
namespace {

TEST(WinWide, RoundTripsTextBeyondTheBasicPlane) {
  // The literal is split because the d of drift is a hex digit and would be read as part of the
  // escape before it. The four-byte character needs a surrogate pair where wchar_t has 16 bits.
  const std::string text =
      "Sk\xC3\xBD"
      "drift \xF0\x9F\x9A\x97 C:\\users";
  const std::wstring wide = widen(text);
  EXPECT_EQ(wide, L"Sk\u00FDdrift \U0001F697 C:\\users");
  EXPECT_EQ(narrow(wide), text);
  EXPECT_EQ(widen(""), L"");
  EXPECT_EQ(narrow(L""), "");
}

TEST(WinWide, BadInputBecomesReplacementCharacters) {
  struct Case {
    std::string utf8;
    std::wstring wide;
  };
  // A byte that cannot occur in UTF-8 gives one U+FFFD. So does a three-byte sequence cut after
  // two bytes: one mark for the pair, not one for each byte.
  const std::vector<Case> cases = {
      {"a\xFF"
       "b",
       L"a\uFFFDb"},
      {"cut \xE2\x82", L"cut \uFFFD"},
  };
  for (const Case& c : cases) {
    const std::wstring got = widen(c.utf8);
    EXPECT_EQ(got, c.wide) << c.utf8;
  }
  // 0xD800 is the first half of a surrogate pair and no second half follows. It comes out as EF BF
  // BD, which is U+FFFD in UTF-8.
  const std::wstring lone_surrogate = {L'x', static_cast<wchar_t>(0xD800), L'y'};
  EXPECT_EQ(narrow(lone_surrogate), "x\xEF\xBF\xBDy");
}

TEST(WinErrorText, NamesWhatFailedAndTheSystemsWords) {
  ::SetLastError(ERROR_FILE_NOT_FOUND);
  // Has to follow SetLastError directly, since other system calls may overwrite the thread's last
  // error.
  const std::string text = last_error_text("CreateFileW");
  EXPECT_EQ(text, "CreateFileW: " + system_message(ERROR_FILE_NOT_FOUND));
  const std::string bare = system_message(ERROR_FILE_NOT_FOUND);
  // back() on an empty string is undefined, so the test must stop here.
  ASSERT_FALSE(bare.empty());
  // System messages usually end in a full stop and a line break; both must be gone so that the
  // text fits inside a longer line.
  EXPECT_NE(bare.back(), '\n');
  EXPECT_NE(bare.back(), '.');
  std::string lower = bare;
  // std::tolower is undefined for negative values, which a plain char may hold.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_NE(lower.find("file"), std::string::npos) << bare;
  EXPECT_EQ(hresult_text("CoCreateInstance", E_ACCESSDENIED),
            "CoCreateInstance: " + system_message(static_cast<DWORD>(E_ACCESSDENIED)));
  // A code without a system message is given as a decimal number, here error 805306367.
  EXPECT_EQ(system_message(0x2FFFFFFF), fmt::format("error {}", 0x2FFFFFFF));
}

TEST(WinHandles, CloseOnceAndMoveOwnership) {
  UniqueHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(event);
  // Kept so that the handle can still be probed once its owner has let it go.
  const HANDLE raw = event.get();
  UniqueHandle moved(std::move(event));
  EXPECT_FALSE(event);  // NOLINT(bugprone-use-after-move): the move leaves it empty
  EXPECT_EQ(moved.get(), raw);
  DWORD flags = 0;
  EXPECT_TRUE(::GetHandleInformation(raw, &flags));
  moved.reset();
  // Shows that reset really closed the handle. Handle values can be used again, so nothing that
  // opens one may come between the two lines.
  EXPECT_FALSE(::GetHandleInformation(raw, &flags));
  // INVALID_HANDLE_VALUE counts as empty, just as null does.
  EXPECT_FALSE(UniqueHandle(INVALID_HANDLE_VALUE));
}

// Gives each test a key named by the process id, so that processes running at once do not share
// values. Tests within one process use the same name, so TearDown has to remove the whole tree
// between them.
class WinRegistry : public ::testing::Test {
 protected:
  void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str()); }
  std::wstring key_ = widen(fmt::format("Software\\SkydriftCommonTest{}", ::GetCurrentProcessId()));
};

TEST_F(WinRegistry, WritesAndReadsBackEachType) {
  // Nothing has made the key yet, so this write has to create it too.
  ASSERT_TRUE(write_string(HKEY_CURRENT_USER, key_, L"Text", L"C:\\a b.exe --x"));
  // The zero in the middle shows that the length is kept and the data does not end at a zero byte.
  const std::vector<std::byte> bytes = {std::byte{2}, std::byte{0}, std::byte{7}};
  ASSERT_TRUE(write_binary(HKEY_CURRENT_USER, key_, L"Bytes", bytes));
  DWORD number = 42;
  ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, key_.c_str(), L"Number", REG_DWORD, &number,
                              sizeof number),
            ERROR_SUCCESS);
  EXPECT_EQ(read_string(HKEY_CURRENT_USER, key_, L"Text"), L"C:\\a b.exe --x");
  EXPECT_EQ(read_binary(HKEY_CURRENT_USER, key_, L"Bytes"), bytes);
  EXPECT_EQ(read_dword(HKEY_CURRENT_USER, key_, L"Number"), 42u);
  EXPECT_EQ(key_exists(HKEY_CURRENT_USER, key_), true);
}

TEST_F(WinRegistry, WrongTypeOrSizeOrAbsenceReadsAsNothing) {
  ASSERT_TRUE(write_string(HKEY_CURRENT_USER, key_, L"Text", L"1"));
  // Stored as REG_DWORD but only two bytes long: the type is right and the size wrong, so
  // read_dword has to check both.
  const std::uint16_t short_number = 1;
  ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, key_.c_str(), L"Short", REG_DWORD, &short_number,
                              sizeof short_number),
            ERROR_SUCCESS);
  EXPECT_EQ(read_dword(HKEY_CURRENT_USER, key_, L"Text"), std::nullopt);
  EXPECT_EQ(read_dword(HKEY_CURRENT_USER, key_, L"Short"), std::nullopt);
  EXPECT_EQ(read_binary(HKEY_CURRENT_USER, key_, L"Text"), std::nullopt);
  EXPECT_EQ(read_string(HKEY_CURRENT_USER, key_, L"Short"), std::nullopt);
  EXPECT_EQ(read_string(HKEY_CURRENT_USER, key_, L"Absent"), std::nullopt);
  // A missing key reads the same as a missing value.
  EXPECT_EQ(read_string(HKEY_CURRENT_USER, key_ + L"\\No", L"Text"), std::nullopt);
  EXPECT_EQ(key_exists(HKEY_CURRENT_USER, key_ + L"\\No"), false);
}

TEST_F(WinRegistry, DeletingWhatIsAbsentIsNoError) {
  // Here the key itself is missing; the last delete below finds the key but no longer the value.
  EXPECT_TRUE(delete_value(HKEY_CURRENT_USER, key_ + L"\\No", L"Text"));
  ASSERT_TRUE(write_string(HKEY_CURRENT_USER, key_, L"Text", L"x"));
  EXPECT_TRUE(delete_value(HKEY_CURRENT_USER, key_, L"Text"));
  EXPECT_EQ(read_string(HKEY_CURRENT_USER, key_, L"Text"), std::nullopt);
  EXPECT_TRUE(delete_value(HKEY_CURRENT_USER, key_, L"Text"));
}

}  // namespace
}  // namespace skydrift::win
