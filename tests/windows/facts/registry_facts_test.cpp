// The theme and version facts on Wine's real registry: the test writes the values (of the
// right type, another type, another size) and reads them back through the facts.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "../common/own_registry_root.hpp"
#include "platform/windows/common/handles.hpp"
#include "platform/windows/facts/theme.hpp"
#include "platform/windows/facts/version.hpp"
#include "platform/windows/facts/windows_system_facts.hpp"

namespace skydrift::windows_facts {
namespace {

// Writes registry values of chosen types and sizes and checks what the theme, version and panel
// gap facts make of them. Raw describes a value, put stores it under a key opened by create, and
// the facts then read it through their usual root. The fixtures swap that root for one of the
// test's own, so they must be set up before a key is created. The last test uses no fixture and
// compares Wine's own registry with its kernel version.
constexpr wchar_t kPersonalize[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// A value as the test writes it: its registry type and raw bytes; no type means absent.
struct Raw {
  // This type doubles as the mark for an absent value, so put cannot store a real REG_NONE value.
  DWORD type = REG_NONE;
  std::vector<BYTE> bytes;
};

Raw dword(std::uint32_t value) {
  Raw raw{REG_DWORD, std::vector<BYTE>(4)};
  // Copies the number in memory order, which is low byte first on Windows: 1 becomes 01 00 00 00.
  std::memcpy(raw.bytes.data(), &value, 4);
  return raw;
}
Raw text(const std::wstring& value) {
  Raw raw{REG_SZ, {}};
  const auto* bytes = reinterpret_cast<const BYTE*>(value.c_str());
  // The terminating null is stored too, as REG_SZ expects: L"22631" gives 6 characters, 12 bytes.
  raw.bytes.assign(bytes, bytes + (value.size() + 1) * sizeof(wchar_t));
  return raw;
}
Raw of_type(DWORD type, std::vector<BYTE> bytes) {
  return Raw{type, std::move(bytes)};
}
const Raw kAbsent{};

void put(HKEY key, const wchar_t* name, const Raw& raw) {
  // The cases of a test share one key, so the value of the case before has to go first, or an
  // absent value would read as the old one. The result is ignored because there may be nothing to
  // delete.
  RegDeleteValueW(key, name);
  if (raw.type == REG_NONE) return;
  // A failed ASSERT leaves put alone, not the calling test, which goes on with its own checks.
  ASSERT_EQ(RegSetValueExW(key, name, 0, raw.type, raw.bytes.data(),
                           static_cast<DWORD>(raw.bytes.size())),
            ERROR_SUCCESS);
}

// Opens the key, or makes it with its parents if it is missing. A failure is recorded with EXPECT,
// since ASSERT cannot be used in a function that returns a value, and the handle then comes back
// empty.
win::UniqueHkey create(HKEY root, const wchar_t* path) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  return win::UniqueHkey(key);
}

struct ThemeCase {
  const char* what;
  Raw value;
  // No value means the fact must report nothing, which is not the same as reading 0.
  std::optional<std::uint32_t> read;
};

// Each test reads HKEY_CURRENT_USER of its own, starting empty.
class ThemeValues : public ::testing::Test {
 protected:
  win::OwnRegistryRoot user_{HKEY_CURRENT_USER, L"user"};
};

TEST_F(ThemeValues, OnlyAFourByteDwordCounts) {
  const std::vector<ThemeCase> cases = {
      {"0", dword(0), 0u},
      {"1", dword(1), 1u},
      {"2", dword(2), 2u},
      {"text \"0\"", text(L"0"), std::nullopt},
      {"binary of four zero bytes", of_type(REG_BINARY, {0, 0, 0, 0}), std::nullopt},
      {"a big-endian dword", of_type(REG_DWORD_BIG_ENDIAN, {0, 0, 0, 0}), std::nullopt},
      {"a qword 0", of_type(REG_QWORD, std::vector<BYTE>(8)), std::nullopt},
      {"a dword of two bytes", of_type(REG_DWORD, {0, 0}), std::nullopt},
      {"absent", kAbsent, std::nullopt},
  };
  const auto key = create(HKEY_CURRENT_USER, kPersonalize);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both names get the same value, so one expected result serves both facts; a mix-up of the two
    // names would show only in the port's test below.
    put(key.get(), L"AppsUseLightTheme", c.value);
    put(key.get(), L"SystemUsesLightTheme", c.value);
    EXPECT_EQ(apps_use_light_theme(), c.read);
    EXPECT_EQ(system_uses_light_theme(), c.read);
    // An empty optional equals no number, so an unreadable value is neither dark apps nor a light
    // taskbar. A value of 2 is read as 2 and also gives false for both.
    EXPECT_EQ(apps_theme_dark(), c.read == 0u);
    EXPECT_EQ(taskbar_theme_light(), c.read == 1u);
  }
}

// The key is not created here, so the facts have to cope with a failed open and not just with a
// missing value.
TEST_F(ThemeValues, AMissingKeyIsLightAppsAndADarkTaskbar) {
  EXPECT_FALSE(apps_theme_dark());
  EXPECT_FALSE(taskbar_theme_light());
}

// The port's object answers from the same values, each from its own.
TEST_F(ThemeValues, ThePortAnswersEachValueFromItsOwn) {
  const auto facts = make_windows_system_facts();
  const auto key = create(HKEY_CURRENT_USER, kPersonalize);
  put(key.get(), L"AppsUseLightTheme", dword(0));
  put(key.get(), L"SystemUsesLightTheme", dword(1));
  EXPECT_TRUE(facts->apps_theme_dark());
  EXPECT_TRUE(facts->taskbar_theme_light());
  // The values are swapped under the same object and the answers must follow, so it may not keep
  // what it read the first time.
  put(key.get(), L"AppsUseLightTheme", dword(1));
  put(key.get(), L"SystemUsesLightTheme", dword(0));
  EXPECT_FALSE(facts->apps_theme_dark());
  EXPECT_FALSE(facts->taskbar_theme_light());
}

// HKEY_LOCAL_MACHINE is pointed at a scratch key of this test process, so the version values can
// be anything without touching what Wine itself reads.
class VersionValues : public ::testing::Test {
 protected:
  // Tests that need the key call this themselves; the one for a key that cannot be opened leaves
  // it out.
  win::UniqueHkey current_version() {
    return create(machine_.get(), L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");
  }
  win::OwnRegistryRoot machine_{HKEY_LOCAL_MACHINE, L"machine"};
};

struct VersionCase {
  const char* what;
  Raw build, ubr, product, display;
  const char* text;
  // Expected to be 0 when the build is missing, is not text or is not wholly a number.
  std::uint32_t number;
};

// The name follows the build, not ProductName alone: builds 22631 and 22000 turn "Windows 10" into
// "Windows 11", while 19045 leaves it. A UBR that is not a dword is dropped together with its dot.
TEST_F(VersionValues, TextAndBuildFromTheKey) {
  const std::vector<VersionCase> cases = {
      {"Windows 11", text(L"22631"), dword(4317), text(L"Windows 10 Pro"), text(L"23H2"),
       "Windows 11 Pro 23H2, build 22631.4317", 22631},
      {"Windows 10", text(L"19045"), dword(5011), text(L"Windows 10 Pro"), text(L"22H2"),
       "Windows 10 Pro 22H2, build 19045.5011", 19045},
      {"no UBR, no display version", text(L"19045"), kAbsent, text(L"Windows 10 Pro"), kAbsent,
       "Windows 10 Pro , build 19045", 19045},
      {"UBR as text", text(L"22000"), text(L"7"), text(L"Windows 10 Home"), text(L"21H2"),
       "Windows 11 Home 21H2, build 22000", 22000},
      {"build as a dword", dword(22631), dword(1), text(L"Windows 10 Pro"), text(L"23H2"),
       "Windows 10 Pro 23H2, build .1", 0},
      {"build not a number", text(L"22631a"), kAbsent, text(L"Windows 10 Pro"), kAbsent,
       "Windows 10 Pro , build 22631a", 0},
      {"nothing in the key", kAbsent, kAbsent, kAbsent, kAbsent, " , build ", 0},
  };
  const auto key = current_version();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put(key.get(), L"CurrentBuildNumber", c.build);
    put(key.get(), L"UBR", c.ubr);
    put(key.get(), L"ProductName", c.product);
    put(key.get(), L"DisplayVersion", c.display);
    // Text and number can part ways. For "22631a" the text shows the build as it stands, but the
    // number is 0 and the name stays Windows 10. A build stored as a dword counts as empty text,
    // which leaves "build .1". Missing values keep their separators, so an empty key gives " ,
    // build ".
    EXPECT_EQ(windows_version_text(), c.text);
    EXPECT_EQ(windows_build(), c.number);
  }
}

TEST_F(VersionValues, AKeyThatCannotBeOpenedIsUnknown) {
  // Differs from a key that opens but holds nothing, which gives the separators.
  EXPECT_EQ(windows_version_text(), "unknown (registry)");
  EXPECT_EQ(windows_build(), 0u);
}

TEST_F(VersionValues, ThePanelGapFollowsTheBuild) {
  const auto facts = make_windows_system_facts();
  const auto key = current_version();
  put(key.get(), L"CurrentBuildNumber", text(L"22631"));
  EXPECT_EQ(facts->windows_build(), 22631u);
  EXPECT_EQ(facts->panel_gap().css_px, 12u);
  EXPECT_EQ(facts->panel_gap().rule, "Windows 11");
  // The same object is asked again after the change: the gap drops from 12 to 0, so it is worked
  // out from the build on each call.
  put(key.get(), L"CurrentBuildNumber", text(L"19045"));
  EXPECT_EQ(facts->panel_gap().css_px, 0u);
  EXPECT_EQ(facts->windows_version_text(), " , build 19045");
}

// Wine's own registry and kernel agree on the build, as Windows' do.
TEST(WineVersion, RegistryBuildIsTheKernelBuild) {
  const auto kernel = kernel_version();
  ASSERT_TRUE(kernel);
  EXPECT_GE(kernel->major, 6u);
  EXPECT_GT(kernel->build, 0u);
  EXPECT_EQ(windows_build(), kernel->build);
  // Product name, display version and UBR around the build vary, so the build is searched for
  // within the text.
  EXPECT_NE(windows_version_text().find(", build " + std::to_string(kernel->build)),
            std::string::npos);
}

}  // namespace
}  // namespace skydrift::windows_facts
