// LoginItem on Windows: the string value "Skydrift" under
// SOFTWARE\Microsoft\Windows\CurrentVersion\Run holding the quoted executable path and the
// launch arguments, with its approval entry of the same name under
// ...\Explorer\StartupApproved\Run. Written for all users (HKEY_LOCAL_MACHINE) when the process
// may write there, else for the user (HKEY_CURRENT_USER).
#pragma once

#include <windows.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/login_item.hpp"
#include "platform/windows/common/registry.hpp"

namespace skydrift::win_login {

inline constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr wchar_t kApprovedKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

// The registry writes the item makes; a test replaces them to have a root refuse (Wine keeps
// no access rights, so it refuses nothing itself).
struct RegistryWrites {
  std::function<std::expected<void, win::RegistryError>(HKEY, std::wstring_view, std::wstring_view,
                                                        std::wstring_view)>
      write_string = win::write_string;
  std::function<std::expected<void, win::RegistryError>(HKEY, std::wstring_view, std::wstring_view,
                                                        const std::vector<std::byte>&)>
      write_binary = win::write_binary;
  std::function<std::expected<void, win::RegistryError>(HKEY, std::wstring_view, std::wstring_view)>
      delete_value = win::delete_value;
};

struct LoginOptions {
  std::wstring name = L"Skydrift";
  std::wstring executable;  // empty: this process's own
  RegistryWrites writes;
};

// "\"{executable}\" {arguments joined by spaces}".
std::wstring login_command(std::wstring_view executable, const std::vector<std::string>& arguments);

// Whether an approval entry lets the item run: absent, shorter than eight bytes, or ending in
// eight zero bytes.
bool approval_allows(const std::vector<std::byte>* entry);

std::unique_ptr<LoginItem> make_windows_login_item(std::vector<std::string> arguments,
                                                   LoginOptions options = {});

}  // namespace skydrift::win_login
