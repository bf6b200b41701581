#include "platform/windows/common/registry.hpp"

#include <cstring>

#include "platform/windows/common/error_text.hpp"
#include "platform/windows/common/handles.hpp"

namespace skydrift::win {

namespace {

std::wstring z(std::wstring_view text) {
  return std::wstring(text);
}

std::expected<UniqueHkey, LONG> open_key(HKEY root, std::wstring_view key, REGSAM access) {
  HKEY opened = nullptr;
  const LONG status = ::RegOpenKeyExW(root, z(key).c_str(), 0, access, &opened);
  if (status != ERROR_SUCCESS) return std::unexpected(status);
  return UniqueHkey(opened);
}

RegistryError failed(std::string_view what, LONG status) {
  return {status, error_code_text(what, static_cast<DWORD>(status))};
}

std::expected<UniqueHkey, RegistryError> create_key(HKEY root, std::wstring_view key) {
  HKEY opened = nullptr;
  const LONG status = ::RegCreateKeyExW(root, z(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                        KEY_SET_VALUE, nullptr, &opened, nullptr);
  if (status != ERROR_SUCCESS) return std::unexpected(failed("RegCreateKeyExW", status));
  return UniqueHkey(opened);
}

std::expected<void, RegistryError> set_value(HKEY root, std::wstring_view key,
                                             std::wstring_view value, DWORD type, const void* data,
                                             std::size_t size) {
  auto opened = create_key(root, key);
  if (!opened) return std::unexpected(opened.error());
  const LONG status = ::RegSetValueExW(opened->get(), z(value).c_str(), 0, type,
                                       static_cast<const BYTE*>(data), static_cast<DWORD>(size));
  if (status != ERROR_SUCCESS) return std::unexpected(failed("RegSetValueExW", status));
  return {};
}

}  // namespace

std::expected<std::optional<RegistryValue>, LONG> query_value(HKEY root, std::wstring_view key,
                                                              std::wstring_view value) {
  auto opened = open_key(root, key, KEY_READ);
  if (!opened) {
    if (opened.error() == ERROR_FILE_NOT_FOUND || opened.error() == ERROR_PATH_NOT_FOUND)
      return std::nullopt;
    return std::unexpected(opened.error());
  }
  const std::wstring name = z(value);
  // The value may grow between the size query and the read: ask again then.
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD type = REG_NONE;
    DWORD size = 0;
    LONG status = ::RegQueryValueExW(opened->get(), name.c_str(), nullptr, &type, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (status != ERROR_SUCCESS) return std::unexpected(status);
    RegistryValue out;
    out.data.resize(size);
    status = ::RegQueryValueExW(opened->get(), name.c_str(), nullptr, &out.type,
                                reinterpret_cast<BYTE*>(out.data.data()), &size);
    if (status == ERROR_MORE_DATA) continue;
    if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (status != ERROR_SUCCESS) return std::unexpected(status);
    out.data.resize(size);
    return out;
  }
  return std::unexpected(static_cast<LONG>(ERROR_MORE_DATA));
}

std::expected<bool, LONG> key_exists(HKEY root, std::wstring_view key) {
  auto opened = open_key(root, key, KEY_READ);
  if (opened) return true;
  if (opened.error() == ERROR_FILE_NOT_FOUND || opened.error() == ERROR_PATH_NOT_FOUND)
    return false;
  return std::unexpected(opened.error());
}

std::optional<DWORD> read_dword(HKEY root, std::wstring_view key, std::wstring_view value) {
  auto read = query_value(root, key, value);
  if (!read || !*read) return std::nullopt;
  const RegistryValue& found = **read;
  if (found.type != REG_DWORD || found.data.size() != sizeof(DWORD)) return std::nullopt;
  DWORD out = 0;
  std::memcpy(&out, found.data.data(), sizeof out);
  return out;
}

std::optional<std::wstring> read_string(HKEY root, std::wstring_view key, std::wstring_view value) {
  auto read = query_value(root, key, value);
  if (!read || !*read) return std::nullopt;
  const RegistryValue& found = **read;
  if (found.type != REG_SZ && found.type != REG_EXPAND_SZ) return std::nullopt;
  if (found.data.size() % sizeof(wchar_t) != 0) return std::nullopt;
  std::wstring out(found.data.size() / sizeof(wchar_t), L'\0');
  std::memcpy(out.data(), found.data.data(), found.data.size());
  // Stored with or without terminators: the text ends at the first one.
  if (auto end = out.find(L'\0'); end != std::wstring::npos) out.resize(end);
  return out;
}

std::optional<std::vector<std::byte>> read_binary(HKEY root, std::wstring_view key,
                                                  std::wstring_view value) {
  auto read = query_value(root, key, value);
  if (!read || !*read) return std::nullopt;
  if ((*read)->type != REG_BINARY) return std::nullopt;
  return std::move((*read)->data);
}

std::expected<void, RegistryError> write_string(HKEY root, std::wstring_view key,
                                                std::wstring_view value, std::wstring_view data) {
  const std::wstring text = z(data);
  return set_value(root, key, value, REG_SZ, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

std::expected<void, RegistryError> write_binary(HKEY root, std::wstring_view key,
                                                std::wstring_view value,
                                                const std::vector<std::byte>& data) {
  return set_value(root, key, value, REG_BINARY, data.data(), data.size());
}

std::expected<void, RegistryError> delete_value(HKEY root, std::wstring_view key,
                                                std::wstring_view value) {
  auto opened = open_key(root, key, KEY_SET_VALUE);
  if (!opened) {
    if (opened.error() == ERROR_FILE_NOT_FOUND || opened.error() == ERROR_PATH_NOT_FOUND) return {};
    return std::unexpected(failed("RegOpenKeyExW", opened.error()));
  }
  const LONG status = ::RegDeleteValueW(opened->get(), z(value).c_str());
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
    return std::unexpected(failed("RegDeleteValueW", status));
  return {};
}

}  // namespace skydrift::win
