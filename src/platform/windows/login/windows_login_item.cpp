#include "platform/windows/login/windows_login_item.hpp"

#include <algorithm>
#include <array>

#include "platform/windows/common/error_text.hpp"
#include "platform/windows/common/wide.hpp"

namespace skydrift::win_login {

namespace {

const std::array<HKEY, 2> kRoots = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER};

std::wstring own_executable() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// 02 then eleven zero bytes: approved.
std::vector<std::byte> approved_entry() {
  std::vector<std::byte> entry(12, std::byte{0});
  entry[0] = std::byte{2};
  return entry;
}

class WindowsLoginItem final : public LoginItem {
 public:
  WindowsLoginItem(std::vector<std::string> arguments, LoginOptions options)
      : options_(std::move(options)) {
    if (options_.executable.empty()) options_.executable = own_executable();
    command_ = login_command(options_.executable, arguments);
  }

  std::expected<void, std::string> enable() override {
    HKEY root = HKEY_LOCAL_MACHINE;
    auto written = options_.writes.write_string(root, kRunKey, options_.name, command_);
    if (!written && written.error().code == ERROR_ACCESS_DENIED) {
      root = HKEY_CURRENT_USER;
      written = options_.writes.write_string(root, kRunKey, options_.name, command_);
    }
    if (!written) return std::unexpected(written.error().text);
    // An earlier disable in the Task Manager would still hold the item back.
    auto approval_key = win::key_exists(root, kApprovedKey);
    if (!approval_key) {
      return std::unexpected(win::error_code_text("the approval key", approval_key.error()));
    }
    if (!*approval_key) return {};
    auto approved =
        options_.writes.write_binary(root, kApprovedKey, options_.name, approved_entry());
    if (!approved) return std::unexpected(approved.error().text);
    return {};
  }

  std::expected<void, std::string> disable() override {
    auto machine = options_.writes.delete_value(HKEY_LOCAL_MACHINE, kRunKey, options_.name);
    if (!machine && machine.error().code != ERROR_ACCESS_DENIED) {
      return std::unexpected(machine.error().text);
    }
    auto user = options_.writes.delete_value(HKEY_CURRENT_USER, kRunKey, options_.name);
    if (!user) return std::unexpected(user.error().text);
    return {};
  }

  std::expected<bool, std::string> is_enabled() override {
    bool exists = false;
    for (HKEY root : kRoots) {
      auto item = win::query_value(root, kRunKey, options_.name);
      if (!item) return std::unexpected(win::error_code_text("the Run value", item.error()));
      exists = exists || item->has_value();
    }
    if (!exists) return false;
    for (HKEY root : kRoots) {
      auto entry = win::query_value(root, kApprovedKey, options_.name);
      if (!entry) return std::unexpected(win::error_code_text("the approval entry", entry.error()));
      if (!approval_allows(*entry ? &(*entry)->data : nullptr)) return false;
    }
    return true;
  }

 private:
  LoginOptions options_;
  std::wstring command_;
};

}  // namespace

std::wstring login_command(std::wstring_view executable,
                           const std::vector<std::string>& arguments) {
  // Quoted, so that a path with spaces ("C:\Program Files\...") starts the right program.
  std::wstring command = L"\"" + std::wstring(executable) + L"\"";
  for (const std::string& argument : arguments) command += L" " + win::widen(argument);
  return command;
}

bool approval_allows(const std::vector<std::byte>* entry) {
  if (entry == nullptr || entry->size() < 8) return true;
  return std::all_of(entry->end() - 8, entry->end(), [](std::byte b) { return b == std::byte{0}; });
}

std::unique_ptr<LoginItem> make_windows_login_item(std::vector<std::string> arguments,
                                                   LoginOptions options) {
  return std::make_unique<WindowsLoginItem>(std::move(arguments), std::move(options));
}

}  // namespace skydrift::win_login
