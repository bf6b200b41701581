// Installing the build into a private folder for a test, as `cmake --install` with DESTDIR
// does for a packager, and reading back what went there. The test target defines
// SKYDRIFT_BUILD_DIR and SKYDRIFT_CMAKE (the cmake that configured it).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "../main/temp_folder.hpp"
#include "../support/command.hpp"

namespace skydrift::testing {

inline std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// What an install under a prefix holds, relative to the prefix.
inline const std::set<std::string> kInstalledFiles = {
    "bin/skydrift",
    "share/applications/com.brightmoor.skydrift.desktop",
    "share/doc/skydrift/changelog.gz",
    "share/doc/skydrift/copyright",
    "share/icons/hicolor/128x128/apps/com.brightmoor.skydrift.png",
    "share/icons/hicolor/scalable/apps/com.brightmoor.skydrift.svg",
    "share/man/man1/skydrift.1.gz",
    "share/metainfo/com.brightmoor.skydrift.metainfo.xml",
};

// Every regular file and link under `root`, relative to it.
inline std::set<std::string> files_under(const std::filesystem::path& root) {
  std::set<std::string> files;
  if (!std::filesystem::exists(root)) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_directory()) files.insert(entry.path().lexically_relative(root).string());
  }
  return files;
}

// The build installed with `prefix` under a fresh DESTDIR.
class Installed {
 public:
  explicit Installed(const std::string& prefix = "/usr") : prefix_(prefix) {
    result_ = run_command("DESTDIR=" + shell_quoted(destdir_.path().string()) + " " +
                          shell_quoted(SKYDRIFT_CMAKE) + " --install " +
                          shell_quoted(SKYDRIFT_BUILD_DIR) + " --prefix " + shell_quoted(prefix) +
                          " 2>&1");
  }
  const CommandResult& result() const { return result_; }
  const std::filesystem::path& destdir() const { return destdir_.path(); }
  // The prefix as it lies under DESTDIR.
  std::filesystem::path root() const { return destdir_.path() / prefix_.relative_path(); }
  std::filesystem::path app() const { return root() / "bin" / "skydrift"; }

 private:
  TempFolder destdir_;
  std::filesystem::path prefix_;
  CommandResult result_;
};

}  // namespace skydrift::testing
