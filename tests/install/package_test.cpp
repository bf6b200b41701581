// The Debian package CPack makes of the install rules: its files, its control fields, its
// run dependencies, and a lintian run with neither errors nor warnings.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "install_support.hpp"

namespace skydrift::testing {
namespace {

// Building the package is slow work shared by all tests of the suite: it is made once into static
// members, and the tests only read it.
class Package : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder;
    made_ = run_command(shell_quoted(SKYDRIFT_CPACK) + " --config " +
                        shell_quoted(std::string(SKYDRIFT_BUILD_DIR) + "/CPackConfig.cmake") +
                        " -G DEB -B " + shell_quoted(folder_->path().string()) + " 2>&1");
    // `deb_` stays empty when CPack left no package, which `SetUp` then reports.
    for (const auto& entry : std::filesystem::directory_iterator(folder_->path())) {
      if (entry.path().extension() == ".deb") deb_ = entry.path().string();
    }
  }
  static void TearDownTestSuite() {
    // Static members outlive the suite, so the folder is held by pointer and deleted here rather
    // than at program exit.
    delete folder_;
    folder_ = nullptr;
  }
  // Runs before each test, as a fatal failure here skips the test's body; each test then shows
  // CPack's output instead of failing on an empty path.
  void SetUp() override {
    ASSERT_EQ(made_.status, 0) << made_.out;
    ASSERT_FALSE(deb_.empty()) << made_.out;
  }
  static std::string field(const std::string& name) {
    auto got = run_command("dpkg-deb -f " + shell_quoted(deb_) + " " + name);
    // Only the final line end goes; those inside a field of several lines, such as Description,
    // remain.
    if (!got.out.empty() && got.out.back() == '\n') got.out.pop_back();
    return got.out;
  }

  static inline TempFolder* folder_ = nullptr;
  static inline CommandResult made_;
  static inline std::string deb_;
};

TEST_F(Package, HoldsTheInstalledFilesUnderUsr) {
  EXPECT_EQ(std::filesystem::path(deb_).filename(), "skydrift_1.0.0_amd64.deb");
  const auto listing = run_command("dpkg-deb --fsys-tarfile " + shell_quoted(deb_) + " | tar -t");
  ASSERT_EQ(listing.status, 0);
  std::set<std::string> files;
  std::istringstream lines(listing.out);
  for (std::string line; std::getline(lines, line);) {
    // tar lists folders with a trailing slash; only files and links are compared.
    if (!line.ends_with("/")) files.insert(line);
  }
  std::set<std::string> expected;
  // Names in the archive start at "./", so "bin/skydrift" is expected as "./usr/bin/skydrift".
  for (const auto& file : kInstalledFiles) expected.insert("./usr/" + file);
  EXPECT_EQ(files, expected);
}

TEST_F(Package, NamesItsMaintainerSectionDescriptionAndItsRunDependencies) {
  EXPECT_EQ(field("Package"), "skydrift");
  EXPECT_EQ(field("Version"), "1.0.0");
  EXPECT_EQ(field("Architecture"), "amd64");
  EXPECT_EQ(field("Maintainer"), "Brightmoor Studio <skydrift@brightmoor.example>");
  EXPECT_EQ(field("Section"), "x11");
  EXPECT_EQ(field("Priority"), "optional");
  const std::string description = field("Description");
  // The line end and space after the summary show that a longer description follows, as its lines
  // are indented by one space.
  EXPECT_TRUE(description.starts_with("desktop toy: a car flies over the desktop\n "))
      << description;

  const std::string depends = field("Depends");
  // The video's decoders are plugins, loaded at run time: named by hand.
  for (const char* plugins :
       {"gstreamer1.0-plugins-base", "gstreamer1.0-plugins-good", "gstreamer1.0-plugins-bad"}) {
    EXPECT_NE(depends.find(plugins), std::string::npos) << plugins << " in " << depends;
  }
  // The libraries the executable links, with versions: only dpkg-shlibdeps writes these.
  for (const char* library : {"libc6 (>= ", "libgtk-3-0 (>= ", "libwebkit2gtk-4.1-0 (>= ",
                              "libdbusmenu-glib4 (>= ", "libx11-6 (>= "}) {
    EXPECT_NE(depends.find(library), std::string::npos) << library << " in " << depends;
  }
}

TEST_F(Package, PassesLintianWithoutErrorsOrWarnings) {
  // A limit of 0 prints every occurrence of a tag instead of cutting long lists short.
  const auto lintian = run_command("lintian --fail-on error,warning --tag-display-limit 0 " +
                                   shell_quoted(deb_) + " 2>&1");
  EXPECT_EQ(lintian.status, 0) << lintian.out;
  // Tags only: lintian's own notice about running as root is no finding.
  std::string tags;
  std::istringstream lines(lintian.out);
  for (std::string line; std::getline(lines, line);) {
    // Whatever line is left fails the test, even when lintian itself ended with 0.
    if (!line.starts_with("running with root privileges")) tags += line + "\n";
  }
  EXPECT_EQ(tags, "");
}

}  // namespace
}  // namespace skydrift::testing
