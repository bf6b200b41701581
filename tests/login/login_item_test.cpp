// The login item on real files in a temporary XDG tree: what is enabled, enable and disable
// over both folders, a system folder this process may not write, which programs an all-users
// entry may start, entries GLib's own loader takes and launches, and the launch rule and the
// panel's switch over a real settings file.
#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "../main/temp_folder.hpp"
#include "../support/eventually.hpp"
#include "../support/fake_shell.hpp"
#include "main/autostart_entry.hpp"
#include "main/launch_rules.hpp"
#include "main/settings.hpp"
#include "main/settings_store.hpp"
#include "main/standins.hpp"
#include "main/wiring.hpp"
#include "panel/panel.hpp"
#include "platform/linux/common/glib_ptr.hpp"
#include "platform/linux/login/linux_login_item.hpp"

namespace skydrift {
namespace {

using linux_login::AutostartFolders;
using linux_login::LinuxLoginItem;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

namespace fs = std::filesystem;

// Installed: root's, in root's folders, so an all-users entry may start it.
const std::string kProgram = "/usr/bin/true";
const std::vector<std::string> kArgs = {"--autostart"};
constexpr uid_t kNobody = 65534;

const std::string kForeign =
    "[Desktop Entry]\nType=Application\nName=Skydrift\nExec=/old/skydrift --autostart\n";
const std::string kHidden = kForeign + "Hidden=true\n";
const std::string kSwitchedOff = kForeign + "X-GNOME-Autostart-enabled=false\n";
const std::string kBroken = "[Desktop Entry\nExec=";

// A home and a system config folder of their own, as $XDG_CONFIG_HOME and $XDG_CONFIG_DIRS.
struct Tree {
  TempFolder root;
  fs::path home = root.path() / "home" / ".config";
  fs::path etc = root.path() / "etc" / "xdg";
  AutostartFolders folders{.user = home / "autostart", .system = etc / "autostart"};
  fs::path user_file = folders.user / kAutostartFileName;
  fs::path system_file = *folders.system / kAutostartFileName;

  Tree() {
    fs::create_directories(etc);
    fs::permissions(root.path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
  }
  LinuxLoginItem item() const { return LinuxLoginItem(folders, kProgram, kArgs); }
  static std::optional<std::string> text(const fs::path& file) {
    if (!fs::exists(file)) return std::nullopt;
    return read_file(file);
  }
};

std::string ours() {
  return render_autostart_entry(kProgram, kArgs);
}

// Runs `body` where the system folder cannot be written: as root (who may write anywhere),
// in a child with the uid of nobody that owns the home; otherwise with the folder read-only.
// True when the body returned true.
bool without_system_rights(Tree& tree, const std::function<bool()>& body) {
  if (::geteuid() != 0) {
    fs::permissions(tree.etc, fs::perms::owner_read | fs::perms::owner_exec);
    if (fs::exists(*tree.folders.system)) {
      fs::permissions(*tree.folders.system, fs::perms::owner_read | fs::perms::owner_exec);
    }
    const bool result = body();
    fs::permissions(tree.etc, fs::perms::owner_all);
    if (fs::exists(*tree.folders.system))
      fs::permissions(*tree.folders.system, fs::perms::owner_all);
    return result;
  }
  fs::create_directories(tree.home);
  for (const auto& entry : fs::recursive_directory_iterator(tree.root.path() / "home")) {
    EXPECT_EQ(::chown(entry.path().c_str(), kNobody, kNobody), 0);
  }
  EXPECT_EQ(::chown((tree.root.path() / "home").c_str(), kNobody, kNobody), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(3);
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(LoginItemFiles, EnableAndDisableOverBothFolders) {
  struct Case {
    const char* name;
    std::optional<std::string> user, system;
    bool enabled_before;
    // After enable: the user's file (the system's holds ours).
    std::optional<std::string> user_after;
  };
  const Case cases[] = {
      {"nothing yet", std::nullopt, std::nullopt, false, std::nullopt},
      {"the user's own", kForeign, std::nullopt, true, kForeign},
      {"the system's", std::nullopt, kForeign, true, std::nullopt},
      {"hidden by the user", kHidden, kForeign, false, std::nullopt},
      {"switched off by the user", kSwitchedOff, std::nullopt, false, std::nullopt},
      {"a broken user file", kBroken, kForeign, false, std::nullopt},
      // The user's entry hides the system's, whatever that one says.
      {"a broken system file", kForeign, kBroken, true, kForeign},
      {"switched off system-wide", kForeign, kSwitchedOff, true, kForeign},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree tree;
    if (c.user) write_file(tree.user_file, *c.user);
    if (c.system) write_file(tree.system_file, *c.system);
    LinuxLoginItem item = tree.item();
    EXPECT_EQ(item.is_enabled(), c.enabled_before);

    ASSERT_TRUE(item.enable());
    EXPECT_EQ(Tree::text(tree.system_file), ours());
    EXPECT_EQ(Tree::text(tree.user_file), c.user_after);
    EXPECT_EQ(item.is_enabled(), true);
    // The entry alone: no temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(*tree.folders.system), {}), 1);

    ASSERT_TRUE(item.disable());
    EXPECT_FALSE(fs::exists(tree.system_file));
    EXPECT_FALSE(fs::exists(tree.user_file));
    EXPECT_EQ(item.is_enabled(), false);
    EXPECT_TRUE(item.disable());  // nothing there is no error
  }
}

TEST(LoginItemFiles, WrittenEntryRunsThisProgramWithItsArguments) {
  Tree tree;
  LinuxLoginItem item = tree.item();
  ASSERT_TRUE(item.enable());
  auto entry = parse_desktop_entry(read_file(tree.system_file));
  ASSERT_TRUE(entry) << entry.error();
  EXPECT_EQ(entry->at("Type"), "Application");
  EXPECT_EQ(entry->at("Name"), "Skydrift");
  EXPECT_FALSE(entry->at("Icon").empty());
  EXPECT_EQ(split_exec(entry->at("Exec")), (std::vector<std::string>{kProgram, "--autostart"}));
}

TEST(LoginItemFiles, ASystemFolderThatCannotBeWrittenFallsBackToTheUsers) {
  {
    Tree tree;
    ASSERT_TRUE(without_system_rights(tree, [&] {
      LinuxLoginItem item = tree.item();
      return item.enable() && item.is_enabled() == true;
    }));
    EXPECT_EQ(Tree::text(tree.user_file), ours());
    EXPECT_FALSE(fs::exists(tree.system_file));
  }
  {
    // Disable passes over the refusal and still takes the user's entry away.
    Tree tree;
    write_file(tree.system_file, kForeign);
    write_file(tree.user_file, ours());
    ASSERT_TRUE(without_system_rights(tree, [&] { return tree.item().disable().has_value(); }));
    EXPECT_FALSE(fs::exists(tree.user_file));
    EXPECT_EQ(Tree::text(tree.system_file), kForeign);
  }
}

TEST(LoginItemFiles, AnEntryThatCannotBeReadIsAnError) {
  Tree tree;
  fs::create_directories(tree.user_file);  // a folder where the file should be
  auto enabled = tree.item().is_enabled();
  ASSERT_FALSE(enabled);
  EXPECT_NE(enabled.error().find(kAutostartFileName), std::string::npos) << enabled.error();
}

TEST(LoginItemFiles, WithoutASystemFolderOnlyTheUsersIsUsed) {
  Tree tree;
  LinuxLoginItem item(
      {.user = tree.folders.user, .system = tree.root.path() / "none" / "autostart"}, kProgram,
      kArgs);
  ASSERT_TRUE(item.enable());
  EXPECT_EQ(Tree::text(tree.user_file), ours());
  EXPECT_FALSE(fs::exists(tree.root.path() / "none"));  // a system folder is never made
  EXPECT_EQ(item.is_enabled(), true);
}

// One launch as start-up runs it: the settings file read, the rule, the flag saved.
void launch(const fs::path& config, LoginItem& item) {
  const auto path = settings_path_in(config);
  Settings settings = load_settings(path);
  apply_login_item_rule(settings, item);
  settings.login_item_set_on_first_launch = true;
  ASSERT_TRUE(save_settings(settings, path));
}

// The panel's switch through start-up's own hooks.
void switch_in_panel(const fs::path& config, LoginItem& item, bool on) {
  const auto path = settings_path_in(config);
  Panel panel(load_settings(path), path);
  StandinSingleInstance single_instance;
  testing::FakeShell shell;
  testing::IconlessTray tray;
  testing::FakeFacts facts;
  testing::UnwatchedEvents events;
  App app(Ports{single_instance, item, shell, tray, facts, events}, AppParts{});
  panel_set_settings(panel, "login", nlohmann::json(on), panel_set_hooks(app));
  EXPECT_EQ(load_settings(path).open_at_login, on);
}

TEST(LoginItemRule, FollowsTheLaunchesAndTheSwitch) {
  Tree tree;
  const fs::path config = tree.root.path() / "config";
  LinuxLoginItem item = tree.item();

  // The first launch enables it even when the file says no.
  Settings hand_edited;
  hand_edited.open_at_login = false;
  ASSERT_TRUE(save_settings(hand_edited, settings_path_in(config)));
  launch(config, item);
  EXPECT_EQ(Tree::text(tree.system_file), ours());

  // The user turns it off in the desktop's start-up settings; the next launch turns it on.
  write_file(tree.user_file, ours() + "Hidden=true\n");
  ASSERT_EQ(item.is_enabled(), false);
  switch_in_panel(config, item, true);
  launch(config, item);
  EXPECT_EQ(item.is_enabled(), true);
  EXPECT_FALSE(fs::exists(tree.user_file));

  // Off in the panel: gone, and later launches leave it gone.
  switch_in_panel(config, item, false);
  EXPECT_FALSE(fs::exists(tree.system_file));
  launch(config, item);
  launch(config, item);
  EXPECT_FALSE(fs::exists(tree.system_file));
  EXPECT_FALSE(fs::exists(tree.user_file));

  // A lost settings file is a first launch: on again, whatever the switch said.
  fs::remove(settings_path_in(config));
  launch(config, item);
  EXPECT_EQ(item.is_enabled(), true);

  // Back on in the panel after a switch-off.
  switch_in_panel(config, item, false);
  switch_in_panel(config, item, true);
  EXPECT_EQ(Tree::text(tree.system_file), ours());
}

TEST(LoginItemRule, AnEntryUnreadableAsSuchIsRewrittenAtLaunch) {
  Tree tree;
  const fs::path config = tree.root.path() / "config";
  Settings later;
  later.login_item_set_on_first_launch = true;
  ASSERT_TRUE(save_settings(later, settings_path_in(config)));
  write_file(tree.system_file, kBroken);
  LinuxLoginItem item = tree.item();
  launch(config, item);
  EXPECT_EQ(Tree::text(tree.system_file), ours());
}

// A program as a desktop would start it: a script at `path` that writes the path it was
// started by and its arguments, each followed by a zero byte, to `$SKYDRIFT_ARGS_OUT`.
void make_program(const fs::path& path) {
  write_file(
      path,
      "#!/bin/sh\n"
      "for a in \"$0\" \"$@\"; do printf '%s' \"$a\"; printf '\\000'; done "
      "> \"$SKYDRIFT_ARGS_OUT.part\" && mv \"$SKYDRIFT_ARGS_OUT.part\" \"$SKYDRIFT_ARGS_OUT\"\n");
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
}

std::vector<std::string> split_at_zeros(const std::string& bytes) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t zero; (zero = bytes.find('\0', start)) != std::string::npos; start = zero + 1) {
    pieces.push_back(bytes.substr(start, zero - start));
  }
  return pieces;
}

// Every odd path, as a real program under a temporary folder: the entry written is one GLib's
// desktop-entry loader takes, and launching it runs that program with "--autostart". A `%`
// in the path cannot be written so that the loader takes it: no entry, and one line.
TEST(LoginItemFiles, EveryEntryWrittenIsOneTheDesktopLoadsAndStarts) {
  struct Case {
    std::string program;  // under the temporary folder
    bool loads;
  };
  const Case cases[] = {
      {"/usr/bin/skydrift", true},
      {"/opt/My Apps/skydrift", true},
      {"/home/o'neil/\"quoted\" dir/skydrift", true},
      {"/tmp/back\\slash/and\\\\two", true},
      {"/tmp/$HOME and `date`/skydrift", true},
      {"/tmp/tab\there/new\nline/sky", true},
      {"/tmp/ünïcødé/skydrift;&|<>~*?#()", true},
      {"/ leading space/skydrift", true},
      {"/tmp/pct100%/skydrift", false},
      {"/tmp/100% sure/%f%%/skydrift", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    Tree tree;
    const std::string program = (tree.root.path() / "programs").string() + c.program;
    make_program(program);
    std::vector<std::string> lines;
    LinuxLoginItem item(tree.folders, program, kArgs,
                        [&](std::string line) { lines.push_back(std::move(line)); });
    auto enabled = item.enable();
    EXPECT_FALSE(fs::exists(tree.system_file));  // a program under /tmp is not installed
    if (!c.loads) {
      EXPECT_FALSE(enabled);
      EXPECT_FALSE(fs::exists(tree.user_file));
      EXPECT_EQ(lines, (std::vector<std::string>{
                           "login item: no autostart entry is written, as the desktop cannot "
                           "load one that starts " +
                           program}));
      EXPECT_EQ(std::distance(fs::directory_iterator(tree.folders.user), {}), 0);
      continue;
    }
    ASSERT_TRUE(enabled) << enabled.error();
    EXPECT_TRUE(lines.empty());
    linux_common::GObjectPtr<GDesktopAppInfo> info(
        g_desktop_app_info_new_from_filename(tree.user_file.c_str()));
    ASSERT_NE(info, nullptr) << read_file(tree.user_file);
    const fs::path out = tree.root.path() / "args";
    ::setenv("SKYDRIFT_ARGS_OUT", out.c_str(), 1);
    GError* error = nullptr;
    ASSERT_TRUE(g_app_info_launch(G_APP_INFO(info.get()), nullptr, nullptr, &error))
        << (error ? error->message : "");
    ASSERT_TRUE(testing::eventually([&] { return fs::exists(out); }, std::chrono::seconds(30)));
    EXPECT_EQ(split_at_zeros(read_file(out)), (std::vector<std::string>{program, "--autostart"}));
  }
}

TEST(LoginItemFiles, AProgramPathThatIsNotUtf8WritesNoEntryAndSaysWhy) {
  Tree tree;
  const std::string program = (tree.root.path() / "bad\xFF").string();
  make_program(program);
  std::vector<std::string> lines;
  LinuxLoginItem item(tree.folders, program, kArgs,
                      [&](std::string line) { lines.push_back(std::move(line)); });
  EXPECT_FALSE(item.enable());
  EXPECT_FALSE(fs::exists(tree.user_file));
  EXPECT_FALSE(fs::exists(tree.system_file));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "login item: no autostart entry is written, as the program's path is not "
                       "UTF-8 (" +
                       (tree.root.path() / "bad\uFFFD").string() + ")"}));
}

// An all-users entry may start only what no other user can change: a program of another
// user, or in a folder others may write (as /tmp), gets the user's entry.
TEST(LoginItemFiles, OnlyAnInstalledProgramGetsTheAllUsersEntry) {
  Tree tree;
  const fs::path own = tree.root.path() / "bin" / "skydrift";
  make_program(own);
  EXPECT_TRUE(linux_login::installed_program("/usr/bin/true"));
  EXPECT_TRUE(linux_login::installed_program("/bin/true"));  // through a link of root's
  EXPECT_FALSE(linux_login::installed_program(own));
  EXPECT_FALSE(linux_login::installed_program("true"));
  EXPECT_FALSE(linux_login::installed_program("/usr/bin/no-such-program"));
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(own.c_str(), kNobody, kNobody), 0);
    EXPECT_FALSE(linux_login::installed_program(own));
  }
  LinuxLoginItem item(tree.folders, own.string(), kArgs);
  ASSERT_TRUE(item.enable());
  EXPECT_FALSE(fs::exists(tree.system_file));
  EXPECT_EQ(Tree::text(tree.user_file), render_autostart_entry(own.string(), kArgs));
  EXPECT_EQ(item.is_enabled(), true);
}

// A valid user's entry with the system's turned off: the desktop starts the user's, so the
// item is on and a launch leaves both files as they are.
TEST(LoginItemRule, TheUsersEntryHidesTheSystemsAndIsLeftAlone) {
  Tree tree;
  const fs::path config = tree.root.path() / "config";
  Settings later;
  later.login_item_set_on_first_launch = true;
  ASSERT_TRUE(save_settings(later, settings_path_in(config)));
  write_file(tree.user_file, ours());
  write_file(tree.system_file, kHidden);
  struct stat before {};
  ASSERT_EQ(::stat(tree.user_file.c_str(), &before), 0);
  LinuxLoginItem item = tree.item();
  EXPECT_EQ(item.is_enabled(), true);
  launch(config, item);
  launch(config, item);
  struct stat after {};
  ASSERT_EQ(::stat(tree.user_file.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(Tree::text(tree.user_file), ours());
  EXPECT_EQ(Tree::text(tree.system_file), kHidden);
}

// The entry is replaced whole through a new file: another name of the old file keeps the old
// text, and the entry is a new file.
TEST(LoginItemFiles, AnEntryIsReplacedByANewFileNotRewrittenInPlace) {
  Tree tree;
  write_file(tree.system_file, kForeign);
  const fs::path other_name = tree.root.path() / "other-name";
  fs::create_hard_link(tree.system_file, other_name);
  ASSERT_TRUE(tree.item().enable());
  EXPECT_EQ(Tree::text(tree.system_file), ours());
  EXPECT_EQ(read_file(other_name), kForeign);
  EXPECT_FALSE(fs::equivalent(tree.system_file, other_name));
}

// A pid that no process has (one that ended and was reaped).
pid_t ended_pid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// What killed writers left beside the entry goes before the next write; a living writer's
// file and files of other names stay.
TEST(LoginItemFiles, TemporaryEntriesOfWritersThatAreGoneAreCleared) {
  Tree tree;
  const auto temporary = [](pid_t pid) {
    return std::string(".") + std::string(kAutostartFileName) + "." + std::to_string(pid) + ".tmp";
  };
  const fs::path folder = *tree.folders.system;
  const fs::path gone = folder / temporary(ended_pid());
  const fs::path alive = folder / temporary(::getppid());
  const fs::path other = folder / (temporary(ended_pid()) + ".kept");
  for (const auto& file : {gone, alive, other}) write_file(file, "partial");
  ASSERT_TRUE(tree.item().enable());
  EXPECT_FALSE(fs::exists(gone));
  EXPECT_TRUE(fs::exists(alive));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_EQ(Tree::text(tree.system_file), ours());
}

// An entry of the user's that cannot be read is not written over: what is in it stays.
TEST(LoginItemFiles, AnEntryThatCannotBeReadIsNotReplaced) {
  Tree tree;
  const fs::path program = "/usr/bin/true";
  write_file(tree.user_file, kForeign + "Comment=mine\n");
  fs::permissions(tree.user_file, fs::perms::none);
  // Not installed for this test's item: the user's entry is the one it would write.
  ASSERT_TRUE(without_system_rights(tree, [&] {
    LinuxLoginItem item({.user = tree.folders.user, .system = std::nullopt}, program, kArgs);
    return !item.is_enabled() && !item.enable();
  }));
  fs::permissions(tree.user_file, fs::perms::owner_read);
  EXPECT_EQ(read_file(tree.user_file), kForeign + "Comment=mine\n");
}

}  // namespace
}  // namespace skydrift

namespace skydrift {
namespace {

TEST(SecondLaunch, OpensThePanelForASecondLaunchWithoutATrayRectangle) {
  StandinSingleInstance single_instance;
  StandinLoginItem login_item;
  testing::FakeShell shell;
  testing::IconlessTray tray;
  testing::FakeFacts facts;
  testing::UnwatchedEvents events;
  std::vector<std::string> opens;
  AppParts parts;
  parts.open_panel = [&](App&, std::string reason, std::optional<Rect> rect, std::uint32_t) {
    opens.push_back(reason + (rect ? " with a rectangle" : ""));
  };
  App app(Ports{single_instance, login_item, shell, tray, facts, events}, std::move(parts));
  const auto on_second_launch = second_launch_part();
  on_second_launch(app, {"/usr/bin/skydrift", "--autostart"}, "/home");
  on_second_launch(app, {}, "");
  EXPECT_EQ(opens, (std::vector<std::string>{"second launch", "second launch"}));
}

}  // namespace
}  // namespace skydrift
