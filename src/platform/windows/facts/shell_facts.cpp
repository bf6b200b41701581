#include "platform/windows/facts/shell_facts.hpp"

#include <fmt/format.h>
#include <windows.h>
// The shell's headers need windows.h first.
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include "platform/windows/common/error_text.hpp"
#include "platform/windows/common/wide.hpp"

namespace skydrift::windows_facts {

namespace {

std::optional<std::string> known_folder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
  std::optional<std::string> folder;
  if (SUCCEEDED(result) && path && *path) folder = win::narrow(path);
  CoTaskMemFree(path);
  return folder;
}

}  // namespace

std::expected<std::uint32_t, std::string> notification_state() {
  QUERY_USER_NOTIFICATION_STATE state = QUNS_ACCEPTS_NOTIFICATIONS;
  const HRESULT result = SHQueryUserNotificationState(&state);
  if (FAILED(result))
    return std::unexpected(win::hresult_text("SHQueryUserNotificationState", result));
  return static_cast<std::uint32_t>(state);
}

std::expected<void, std::string> open_with_shell(const std::string& path_or_url) {
  const std::wstring target = win::widen(path_or_url);
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // Values up to 32 are the shell's error codes.
  if (result <= 32) {
    return std::unexpected(
        fmt::format("ShellExecuteW: {}", win::system_message(static_cast<DWORD>(result))));
  }
  return {};
}

std::optional<std::string> settings_folder() {
  return known_folder(FOLDERID_RoamingAppData);
}

std::optional<std::string> desktop_folder() {
  return known_folder(FOLDERID_Desktop);
}

std::string temp_folder() {
  wchar_t buffer[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  if (length == 0 || length > MAX_PATH) return {};
  std::wstring path(buffer, length);
  // The folder's name, as the other folders are given: without the trailing separator.
  if (path.size() > 3 && path.back() == L'\\') path.pop_back();
  return win::narrow(path);
}

}  // namespace skydrift::windows_facts
