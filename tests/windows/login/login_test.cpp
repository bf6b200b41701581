// The login item on Wine's real registry (HKEY_LOCAL_MACHINE is writable there: Wine keeps no
// access rights, so a refused root is injected through the item's registry writes).
#include <fmt/core.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "../common/own_registry_root.hpp"
#include "platform/windows/common/registry.hpp"
#include "platform/windows/common/wide.hpp"
#include "platform/windows/login/windows_login_item.hpp"

namespace skydrift::win_login {
namespace {

// Runs the login item against the registry and reads back what it left there. The fixture's item()
// builds a login item, on request with registry writes that refuse HKEY_LOCAL_MACHINE, and
// run_value() reads the Run entry under one root. The tests go through enable(), is_enabled() and
// disable(), and plant Run or approval entries by hand where a state must come from elsewhere. The
// last two tests need no registry: they check the approval rule on plain bytes and the quoting of
// the command line.
std::vector<std::byte> bytes(std::initializer_list<int> values) {
  std::vector<std::byte> out;
  for (int v : values) out.push_back(static_cast<std::byte>(v));
  return out;
}

// Both roots are this test process's own, starting empty: the tests run as processes at once
// in one prefix, and one's Run and StartupApproved keys must not be another's.
class WinLoginItemTest : public ::testing::Test {
 protected:
  // Fixture members, so gtest makes a new pair for each test and no entry carries over from one
  // test to the next.
  win::OwnRegistryRoot machine_{HKEY_LOCAL_MACHINE, L"machine"};
  win::OwnRegistryRoot user_{HKEY_CURRENT_USER, L"user"};

  // With machine_refused, the three injected writes fail with ERROR_ACCESS_DENIED for
  // HKEY_LOCAL_MACHINE and pass other roots on to the real functions. Otherwise options.writes
  // keeps its defaults.
  std::unique_ptr<LoginItem> item(bool machine_refused = false) {
    LoginOptions options;
    options.name = name_;
    options.executable = L"C:\\Program Files\\Skydrift\\skydrift.exe";
    if (machine_refused) {
      auto deny = [](HKEY root) { return root == HKEY_LOCAL_MACHINE; };
      auto refused = [] {
        return std::unexpected(win::RegistryError{ERROR_ACCESS_DENIED, "RegCreateKeyExW: denied"});
      };
      // The lambda captures by copy because it outlives this function inside the item. Its return
      // type is spelled out since the two returns differ in type: refused() gives a
      // std::unexpected, the real write an expected.
      options.writes.write_string =
          [=](HKEY root, std::wstring_view key, std::wstring_view value,
              std::wstring_view data) -> std::expected<void, win::RegistryError> {
        if (deny(root)) return refused();
        return win::write_string(root, key, value, data);
      };
      options.writes.write_binary =
          [=](HKEY root, std::wstring_view key, std::wstring_view value,
              const std::vector<std::byte>& data) -> std::expected<void, win::RegistryError> {
        if (deny(root)) return refused();
        return win::write_binary(root, key, value, data);
      };
      options.writes.delete_value =
          [=](HKEY root, std::wstring_view key,
              std::wstring_view value) -> std::expected<void, win::RegistryError> {
        if (deny(root)) return refused();
        return win::delete_value(root, key, value);
      };
    }
    return make_windows_login_item({"--autostart"}, std::move(options));
  }

  // Reads the registry directly, not through the login item, so the checks do not lean on the code
  // they test. Without a value the result is empty.
  std::optional<std::wstring> run_value(HKEY root) {
    return win::read_string(root, kRunKey, name_);
  }

  // The process id keeps the value names of test processes running at the same time apart.
  std::wstring name_ = win::widen(fmt::format("SkydriftTest{}", ::GetCurrentProcessId()));
  // Has to match the executable and the argument given in item(): the path in quotes because of
  // its spaces, the argument bare.
  const std::wstring command_ = L"\"C:\\Program Files\\Skydrift\\skydrift.exe\" --autostart";
};

TEST_F(WinLoginItemTest, EnableWritesForAllUsersWhenItMay) {
  auto login = item();
  EXPECT_EQ(login->is_enabled(), false);
  ASSERT_TRUE(login->enable());
  EXPECT_EQ(run_value(HKEY_LOCAL_MACHINE), command_);
  // A second entry here would start the program twice at login, as Windows runs the entries of
  // both roots.
  EXPECT_EQ(run_value(HKEY_CURRENT_USER), std::nullopt);
  EXPECT_EQ(login->is_enabled(), true);
}

TEST_F(WinLoginItemTest, EnableFallsBackToTheUserWhenAllUsersIsRefused) {
  auto login = item(/*machine_refused=*/true);
  ASSERT_TRUE(login->enable());
  // Reads are not refused, so this looks at the real state of the root.
  EXPECT_EQ(run_value(HKEY_LOCAL_MACHINE), std::nullopt);
  EXPECT_EQ(run_value(HKEY_CURRENT_USER), command_);
  EXPECT_EQ(login->is_enabled(), true);
}

TEST_F(WinLoginItemTest, AnItemDisabledInTheTaskManagerIsApprovedAgainByEnable) {
  auto login = item(/*machine_refused=*/true);
  // Puts the Run entry in place first, so that the false below can come from the approval entry
  // alone.
  ASSERT_TRUE(login->enable());
  // What the Task Manager writes: another first byte and a time stamp in the last eight.
  const auto disabled = bytes({3, 0, 0, 0, 0x10, 0x22, 0x9F, 0x01, 0x5C, 0xD8, 0xDA, 0x01});
  ASSERT_TRUE(win::write_binary(HKEY_CURRENT_USER, kApprovedKey, name_, disabled));
  EXPECT_EQ(login->is_enabled(), false);
  ASSERT_TRUE(login->enable());
  // enable() does not remove the entry but overwrites it: a first byte of 2 and zeros for the
  // rest, the time stamp included.
  EXPECT_EQ(win::read_binary(HKEY_CURRENT_USER, kApprovedKey, name_),
            bytes({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(login->is_enabled(), true);
}

TEST_F(WinLoginItemTest, WithoutTheApprovalKeyEnableWritesTheItemAlone) {
  ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kApprovedKey);
  // The result of the delete is not looked at; this line makes sure of the state the test rests
  // on.
  ASSERT_EQ(win::key_exists(HKEY_LOCAL_MACHINE, kApprovedKey), false);
  ASSERT_TRUE(item()->enable());
  // enable() must not create the approval key just to write into it.
  EXPECT_EQ(win::key_exists(HKEY_LOCAL_MACHINE, kApprovedKey), false);
  EXPECT_EQ(run_value(HKEY_LOCAL_MACHINE), command_);
}

TEST_F(WinLoginItemTest, ADisableInTheOtherRootStillBlocks) {
  ASSERT_TRUE(item()->enable());  // under all users
  const auto disabled = bytes({3, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8});
  ASSERT_TRUE(win::write_binary(HKEY_CURRENT_USER, kApprovedKey, name_, disabled));
  // The Run entry is under one root and the disabling entry under the other, so is_enabled() has
  // to look at the approval of both. A new item sees the same state, since it lives in the
  // registry.
  EXPECT_EQ(item()->is_enabled(), false);
}

TEST_F(WinLoginItemTest, DisableDeletesUnderBothRootsAndLeavesTheApprovalAlone) {
  ASSERT_TRUE(win::write_string(HKEY_LOCAL_MACHINE, kRunKey, name_, command_));
  ASSERT_TRUE(win::write_string(HKEY_CURRENT_USER, kRunKey, name_, command_));
  const auto approved = bytes({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_TRUE(win::write_binary(HKEY_CURRENT_USER, kApprovedKey, name_, approved));
  ASSERT_TRUE(item()->disable());
  EXPECT_EQ(run_value(HKEY_LOCAL_MACHINE), std::nullopt);
  EXPECT_EQ(run_value(HKEY_CURRENT_USER), std::nullopt);
  // Byte for byte as planted: disable() takes away the Run values only.
  EXPECT_EQ(win::read_binary(HKEY_CURRENT_USER, kApprovedKey, name_), approved);
  EXPECT_TRUE(item()->disable());  // nothing there: no error
  EXPECT_EQ(item()->is_enabled(), false);
}

TEST_F(WinLoginItemTest, ARefusedAllUsersDeleteIsPassedOver) {
  ASSERT_TRUE(win::write_string(HKEY_CURRENT_USER, kRunKey, name_, command_));
  // The refusal under all users does not fail the call or stop it before the user's own entry is
  // deleted.
  ASSERT_TRUE(item(/*machine_refused=*/true)->disable());
  EXPECT_EQ(run_value(HKEY_CURRENT_USER), std::nullopt);
}

TEST(WinApproval, EntriesThatLetTheItemRun) {
  struct Case {
    std::optional<std::vector<std::byte>> entry;
    bool allows;
  };
  // An item may run if its entry is absent, is shorter than eight bytes or ends in eight zero
  // bytes. So {3, 0, ...} is allowed although it starts with 3, and {2, 0, ..., 1} is not although
  // it starts with 2.
  const std::vector<Case> cases = {
      {std::nullopt, true},
      {bytes({}), true},
      {bytes({3, 1, 1, 1, 1, 1, 1}), true},  // shorter than eight bytes
      {bytes({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), true},
      {bytes({3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), true},  // only the last eight count
      {bytes({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), false},
      {bytes({3, 0, 0, 0, 9, 9, 9, 9, 9, 9, 9, 9}), false},
  };
  for (const Case& c : cases) {
    // A null pointer stands for no entry at all, which is a different case from an empty one.
    EXPECT_EQ(approval_allows(c.entry ? &*c.entry : nullptr), c.allows)
        << (c.entry ? c.entry->size() : 0);
  }
}

TEST(WinLoginCommand, QuotesThePathAndAddsTheArguments) {
  EXPECT_EQ(login_command(L"C:\\a b\\s.exe", {"--autostart"}), L"\"C:\\a b\\s.exe\" --autostart");
}

}  // namespace
}  // namespace skydrift::win_login
