// Reading and writing registry values under a root key (HKEY_CURRENT_USER, ...). The readers
// give nothing for a key or value that is absent, unreadable, or of another type or size; the
// writers give the system's error text.
#pragma once

#include <windows.h>

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skydrift::win {

std::optional<DWORD> read_dword(HKEY root, std::wstring_view key, std::wstring_view value);
// REG_SZ or REG_EXPAND_SZ (not expanded), without its terminator.
std::optional<std::wstring> read_string(HKEY root, std::wstring_view key, std::wstring_view value);
std::optional<std::vector<std::byte>> read_binary(HKEY root, std::wstring_view key,
                                                  std::wstring_view value);

// One value as it is stored, for callers that must tell an absent value from a refused read.
struct RegistryValue {
  DWORD type = REG_NONE;
  std::vector<std::byte> data;
};
// Nothing when the key or the value does not exist; the system's error code when the read is
// refused or fails otherwise.
std::expected<std::optional<RegistryValue>, LONG> query_value(HKEY root, std::wstring_view key,
                                                              std::wstring_view value);
// Whether the key exists; the error code when opening it fails otherwise.
std::expected<bool, LONG> key_exists(HKEY root, std::wstring_view key);

// The writers create the key when it is missing. Errors read "{what}: {system text}" with
// what "RegCreateKeyExW" or "RegSetValueExW"; the code is kept for callers that branch on it.
// It converts to its text, so a result also converts to std::expected<void, std::string>.
struct RegistryError {
  LONG code = ERROR_SUCCESS;
  std::string text;
  operator std::string() const { return text; }  // NOLINT(google-explicit-constructor)
};
std::expected<void, RegistryError> write_string(HKEY root, std::wstring_view key,
                                                std::wstring_view value, std::wstring_view data);
std::expected<void, RegistryError> write_binary(HKEY root, std::wstring_view key,
                                                std::wstring_view value,
                                                const std::vector<std::byte>& data);
// An absent key or value is no error.
std::expected<void, RegistryError> delete_value(HKEY root, std::wstring_view key,
                                                std::wstring_view value);

}  // namespace skydrift::win
