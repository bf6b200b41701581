// OwnRegistryRoot: points a predefined registry root (HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE) of
// this process at an empty scratch key of its own for the object's life. The tests of one
// executable run as processes at once in one Wine prefix; a scratch key named by the process id
// keeps each test's values out of the others' way. The scratch keys live under the real
// HKEY_CURRENT_USER: of several in one test, the one for HKEY_CURRENT_USER is made last.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/windows/common/handles.hpp"

namespace skydrift::win {

class OwnRegistryRoot {
 public:
  OwnRegistryRoot(HKEY root, const wchar_t* name)
      : root_(root),
        path_(L"Software\\skydrift-test\\" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
              name) {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
    HKEY key = nullptr;
    EXPECT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &key, nullptr),
              ERROR_SUCCESS);
    key_.reset(key);
    EXPECT_EQ(::RegOverridePredefKey(root_, key_.get()), ERROR_SUCCESS);
  }
  ~OwnRegistryRoot() {
    ::RegOverridePredefKey(root_, nullptr);
    key_.reset();
    ::RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
  }
  OwnRegistryRoot(const OwnRegistryRoot&) = delete;
  OwnRegistryRoot& operator=(const OwnRegistryRoot&) = delete;

  HKEY get() const { return key_.get(); }

 private:
  HKEY root_;
  std::wstring path_;
  UniqueHkey key_;
};

}  // namespace skydrift::win
