// The login item on real files in a temporary XDG tree: what is enabled, enable and disable
// over both folders, a system folder this process may not write, and the launch rule and the
// panel's switch over a real settings file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "../main/temp_folder.hpp"
#include "../support/fake_shell.hpp"
#include "main/autostart_entry.hpp"
#include "main/launch_rules.hpp"
#include "main/settings.hpp"
#include "main/settings_store.hpp"
#include "main/standins.hpp"
#include "main/wiring.hpp"
#include "panel/panel.hpp"
#include "platform/linux/login/linux_login_item.hpp"

namespace skydrift {
namespace {

using linux_login::AutostartFolders;
using linux_login::LinuxLoginItem;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

namespace fs = std::filesystem;

const std::string kProgram = "/opt/Sky Drift/o'neil \"x\"/$HOME/50%/skydrift";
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
      {"a broken system file", kForeign, kBroken, false, kForeign},
      {"switched off system-wide", kForeign, kSwitchedOff, false, kForeign},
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
