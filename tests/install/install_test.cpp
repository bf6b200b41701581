// The installed tree: every file where a desktop looks for it, under any prefix and DESTDIR,
// clean for the desktop's own validators; and the installed program's --version and --help.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "install_support.hpp"
#include "main/command_line.hpp"

namespace skydrift::testing {
namespace {

// The keys of a desktop entry's main group.
std::map<std::string, std::string> desktop_entry(const std::filesystem::path& path) {
  // Collects key and value pairs while inside the main group; a key given twice keeps its last
  // value.
  std::map<std::string, std::string> keys;
  std::istringstream in(read_file(path));
  bool in_main = false;
  for (std::string line; std::getline(in, line);) {
    // Each group header sets the flag anew, so keys of a later group, such as a desktop action
    // with its own Name or Exec, cannot overwrite the main ones.
    if (line.starts_with("[")) in_main = line == "[Desktop Entry]";
    // Splitting at the first equals sign keeps later ones in the value: "Exec=app --x=1" gives the
    // key "Exec" and the value "app --x=1".
    const auto eq = line.find('=');
    if (in_main && eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return keys;
}

// The parameter is the install prefix.
class InstallTree : public ::testing::TestWithParam<std::string> {};

TEST_P(InstallTree, PutsEveryFileUnderThePrefixInsideDestdirAndNothingElse) {
  Installed installed(GetParam());
  ASSERT_EQ(installed.result().status, 0) << installed.result().out;
  // Comparing sets shows both a missing and an extra file. Since the prefix lies inside DESTDIR,
  // the equal count over all of DESTDIR then leaves no room for a file outside the prefix.
  EXPECT_EQ(files_under(installed.root()), kInstalledFiles);
  // Nothing beside the prefix.
  EXPECT_EQ(files_under(installed.destdir()).size(), kInstalledFiles.size());

  const auto perms = std::filesystem::status(installed.app()).permissions();
  EXPECT_NE(perms & std::filesystem::perms::others_exec, std::filesystem::perms::none);
  const std::string png =
      read_file(installed.root() / "share/icons/hicolor/128x128/apps/com.brightmoor.skydrift.png");
  // The header checks below read up to byte 16 + 8 = 24, and `substr` throws when it starts past
  // the end, so a shorter file must stop the test here.
  ASSERT_GE(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // In a PNG the width and height are two big-endian 32-bit numbers at bytes 16 and 20; 0x80 is
  // 128. The explicit length 8 is needed because the literal begins with a zero byte and would
  // otherwise make an empty string.
  EXPECT_EQ(png.substr(16, 8), std::string("\0\0\0\x80\0\0\0\x80", 8));  // 128 x 128
  EXPECT_NE(
      read_file(installed.root() / "share/icons/hicolor/scalable/apps/com.brightmoor.skydrift.svg")
          .find("<svg"),
      std::string::npos);
}

// The prefix with a space also checks that the path stays one word through the shell and the
// install.
INSTANTIATE_TEST_SUITE_P(Prefixes, InstallTree,
                         ::testing::Values("/usr", "/usr/local", "/opt/sky drift"));

TEST(InstallFiles, TheDesktopEntryTheIconsAndTheAppStreamDataAgree) {
  Installed installed;
  ASSERT_EQ(installed.result().status, 0) << installed.result().out;
  const auto entry =
      desktop_entry(installed.root() / "share/applications/com.brightmoor.skydrift.desktop");
  // `at` throws on a missing key, which GoogleTest reports as a failure of this test.
  EXPECT_EQ(entry.at("Type"), "Application");
  EXPECT_EQ(entry.at("Name"), "Skydrift");
  EXPECT_EQ(entry.at("Exec"), "skydrift");
  EXPECT_TRUE(std::filesystem::exists(installed.root() / "bin" / entry.at("Exec")));
  EXPECT_EQ(entry.at("Icon"), "com.brightmoor.skydrift");
  // The window class the app's windows carry, so the menu's entry and its windows match.
  EXPECT_EQ(entry.at("StartupWMClass"), "Skydrift");
  for (const char* key : {"GenericName", "Comment", "Categories", "Keywords"}) {
    EXPECT_FALSE(entry.contains(key) && entry.at(key).empty()) << key;
    EXPECT_TRUE(entry.contains(key)) << key;
  }

  const std::string metainfo =
      read_file(installed.root() / "share/metainfo/com.brightmoor.skydrift.metainfo.xml");
  for (const char* part :
       {"<id>com.brightmoor.skydrift</id>",
        "<launchable type=\"desktop-id\">com.brightmoor.skydrift.desktop</launchable>",
        "<release version=\"1.0.0\"", "<screenshot type=\"default\">", "<project_license>",
        "<binary>skydrift</binary>"}) {
    EXPECT_NE(metainfo.find(part), std::string::npos) << part;
  }
}

TEST(InstallFiles, AreCleanForTheDesktopsValidators) {
  Installed installed;
  ASSERT_EQ(installed.result().status, 0) << installed.result().out;
  // Quoted once here; the paths appended below directly follow the closing quote, so the shell
  // joins both parts into one word.
  const std::string root = shell_quoted(installed.root().string());
  const auto desktop = run_command("desktop-file-validate " + root +
                                   "/share/applications/com.brightmoor.skydrift.desktop 2>&1");
  EXPECT_EQ(desktop.status, 0) << desktop.out;
  EXPECT_EQ(desktop.out, "");
  const auto metainfo = run_command("appstreamcli validate --no-net --no-color " + root +
                                    "/share/metainfo/com.brightmoor.skydrift.metainfo.xml 2>&1");
  EXPECT_EQ(metainfo.status, 0) << metainfo.out;
  // The whole tree: the metainfo, its desktop entry and its icon found together.
  const auto tree = run_command("appstreamcli validate-tree --no-net --no-color " + root + " 2>&1");
  EXPECT_EQ(tree.status, 0) << tree.out;
  // The order of the redirections matters: errors go to the captured output first, then the
  // formatted page is thrown away. What remains in `out` is only man's warnings, so it must be
  // empty.
  const auto man = run_command("LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l " + root +
                               "/share/man/man1/skydrift.1.gz 2>&1 >/dev/null");
  EXPECT_EQ(man.status, 0) << man.out;
  EXPECT_EQ(man.out, "");
}

// A stand-in for a running copy: its lock held and its hand-over socket listening.
class RunningCopy {
 public:
  // A constructor cannot use ASSERT, so failures to open or listen are kept in the members and the
  // test asks `ready()`.
  explicit RunningCopy(const std::filesystem::path& runtime) {
    lock_ = open((runtime / "com.brightmoor.skydrift-sim.lock").c_str(), O_RDWR | O_CREAT, 0600);
    if (lock_ >= 0) flock(lock_, LOCK_EX | LOCK_NB);
    // Non-blocking, so that `accept` in `contacted()` returns at once when nobody has connected
    // instead of hanging the test.
    socket_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (runtime / "com.brightmoor.skydrift-sic.sock").string();
    // The address was zeroed and at most size - 1 bytes are copied, so the path keeps its
    // terminating zero.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    listening_ = socket_ >= 0 &&
                 bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 listen(socket_, 4) == 0;
  }
  ~RunningCopy() {
    // Closing the descriptors also drops the lock, but the socket's file stays in the folder.
    if (socket_ >= 0) close(socket_);
    if (lock_ >= 0) close(lock_);
  }
  bool ready() const { return lock_ >= 0 && listening_; }
  // Whether anyone knocked: a pending connection on the socket.
  bool contacted() const {
    const int peer = accept(socket_, nullptr, nullptr);
    if (peer >= 0) close(peer);
    // EAGAIN is the one result that means nobody connected. Any other error counts as contact, so
    // a broken socket fails the test rather than passing it.
    return peer >= 0 || errno != EAGAIN;
  }

 private:
  int lock_ = -1;
  int socket_ = -1;
  bool listening_ = false;
};

class EarlyAnswer : public ::testing::TestWithParam<bool> {};

// Runs the installed program with `arg`, no display, and private runtime and config folders.
CommandResult run_without_display(const Installed& installed, const std::filesystem::path& runtime,
                                  const std::filesystem::path& config, const std::string& arg,
                                  const std::string& out = "") {
  // `arg` is left unquoted so that one string can carry several options. `out` comes last and may
  // redirect standard output; the program's errors are dropped, so the output holds only what it
  // printed to standard output.
  return run_command(
      "env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR=" + shell_quoted(runtime.string()) +
      " XDG_CONFIG_HOME=" + shell_quoted(config.string()) + " " +
      shell_quoted(installed.app().string()) + " " + arg + " 2>/dev/null" + out);
}

TEST_P(EarlyAnswer, VersionAndHelpPrintAndEndWithZeroWithoutStartingOrTouchingACopy) {
  const bool copy_running = GetParam();
  Installed installed;
  ASSERT_EQ(installed.result().status, 0) << installed.result().out;
  TempFolder runtime, config;
  // Declared after the folders, so it is destroyed before them and closes its files while the
  // runtime folder still exists.
  std::optional<RunningCopy> copy;
  if (copy_running) {
    copy.emplace(runtime.path());
    ASSERT_TRUE(copy->ready());
  }
  const auto before = files_under(runtime.path());

  const auto version = run_without_display(installed, runtime.path(), config.path(), "--version");
  EXPECT_EQ(version.status, 0);
  // The build's commit and time are not known to the test, so the pattern checks their shape and
  // its first group captures the whole identity, which then serves to build the expected version
  // and help texts.
  const std::regex shape(
      R"(Skydrift (1\.0\.0 \(git ([0-9a-f]{7}|unknown), built \d{4}-\d\d-\d\d \d\d:\d\d UTC\))\n)");
  std::smatch stamp;
  // Must be fatal: without a match there is no captured identity for the comparisons below.
  ASSERT_TRUE(std::regex_match(version.out, stamp, shape)) << version.out;
  EXPECT_EQ(version.out, version_text(stamp[1].str()));

  const auto help = run_without_display(installed, runtime.path(), config.path(), "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, help_text(stamp[1].str()));

  // The first of the two wins wherever it stands.
  const auto both =
      run_without_display(installed, runtime.path(), config.path(), "--autostart --help --version");
  EXPECT_EQ(both.status, 0);
  EXPECT_EQ(both.out, help.out);

  // No lock, no socket, no settings: nothing of the app ran.
  EXPECT_EQ(files_under(runtime.path()), before);
  EXPECT_TRUE(files_under(config.path()).empty());
  if (copy) {
    EXPECT_FALSE(copy->contacted());
  }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutARunningCopy, EarlyAnswer, ::testing::Bool());

TEST(EarlyAnswerFailure, OutputThatCannotBeWrittenEndsWithAFailure) {
  Installed installed;
  ASSERT_EQ(installed.result().status, 0) << installed.result().out;
  TempFolder runtime, config;
  // Every write to /dev/full fails as on a full disk, so the program has to notice that its answer
  // never got out.
  const auto full =
      run_without_display(installed, runtime.path(), config.path(), "--version", " >/dev/full");
  EXPECT_NE(full.status, 0);
  EXPECT_TRUE(files_under(runtime.path()).empty());
}

}  // namespace
}  // namespace skydrift::testing
