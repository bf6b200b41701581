// Facts from D-Bus services, served by stand-ins on the desktop's private buses, and what is
// left when a service is missing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/linux/facts/linux_system_facts.hpp"
#include "stand_in_service.hpp"
#include "test_windows.hpp"

namespace skydrift {
namespace {

using testing::StandInService;

// The away facts expected when the lock and session entries are left out. Tests compare the whole
// vector, so an extra, missing or reordered entry fails them too.
std::vector<AwayFact> facts_without_logind(bool screensaver) {
  return {{"screensaver", screensaver}};
}

// org.freedesktop.portal.Settings answering color-scheme with `scheme` (ReadOne only, or the
// older Read that wraps the value twice).
std::unique_ptr<StandInService> portal(std::uint32_t scheme, bool read_one) {
  StandInService::Object settings;
  settings.path = "/org/freedesktop/portal/desktop";
  settings.introspection_xml = R"(<node><interface name="org.freedesktop.portal.Settings">
      <method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/>
        <arg type="v" direction="out"/></method>
      <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/>
        <arg type="v" direction="out"/></method></interface></node>)";
  // Builds one handler per method. The scheme and the flag are captured by value, because the
  // handlers are called long after this function has returned.
  const auto answer = [scheme](bool wrapped) {
    return [scheme, wrapped](GVariant* parameters) -> GVariant* {
      const gchar* space = nullptr;
      const gchar* key = nullptr;
      g_variant_get(parameters, "(&s&s)", &space, &key);
      if (std::string(space) != "org.freedesktop.appearance" ||
          std::string(key) != "color-scheme") {
        return nullptr;
      }
      GVariant* value = g_variant_new_uint32(scheme);
      // The "(v)" below adds one variant layer in either case. Scheme 1 therefore travels as a
      // variant holding uint32 1 from ReadOne, and as a variant holding a variant holding uint32 1
      // from Read.
      if (wrapped) value = g_variant_new_variant(value);
      return g_variant_new("(v)", value);
    };
  };
  if (read_one) settings.methods["ReadOne"] = answer(false);
  settings.methods["Read"] = answer(true);
  return std::make_unique<StandInService>(G_BUS_TYPE_SESSION, "org.freedesktop.portal.Desktop",
                                          std::vector{settings});
}

TEST(BusFacts, ThemeFromThePortalThenGtkSettings) {
  // GTK_THEME can make the apps dark by itself, as the end of this test shows, so a value
  // inherited from the caller must go first.
  unsetenv("GTK_THEME");
  // One facts object lives through the whole test while portals and files come and go, so its
  // answers have to follow the current state and not the state at its creation.
  auto facts = make_linux_system_facts();
  // Nothing to ask: light apps, dark taskbar.
  EXPECT_FALSE(facts->apps_theme_dark());
  EXPECT_FALSE(facts->taskbar_theme_light());

  struct Case {
    std::uint32_t scheme;
    bool read_one;
    bool dark, light;
  };
  // 1 asks for dark and 2 for light. 0 and the undefined 7 state no preference, so both facts fall
  // back to the values seen with nothing to ask. The third case has only the doubly wrapped Read.
  for (const Case c :
       {Case{1, true, true, false}, Case{2, true, false, true}, Case{1, false, true, false},
        Case{0, true, false, false}, Case{7, true, false, false}}) {
    // Destroyed at the end of each turn, which closes its connection and gives up the bus name.
    // The next portal needs that, because it does not queue for a name already owned.
    auto service = portal(c.scheme, c.read_one);
    ASSERT_TRUE(service->ok());
    EXPECT_EQ(facts->apps_theme_dark(), c.dark) << c.scheme << " " << c.read_one;
    EXPECT_EQ(facts->taskbar_theme_light(), c.light) << c.scheme << " " << c.read_one;
  }

  // No portal preference: GTK's settings.ini in the user's config folder decides.
  const auto folder = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "gtk-3.0";
  std::filesystem::create_directories(folder);
  // The stream is a temporary: it truncates the old settings and is flushed and closed at the end
  // of the statement, before the next expectation reads the file.
  const auto write = [&](const char* text) { std::ofstream(folder / "settings.ini") << text; };
  write("[Settings]\ngtk-application-prefer-dark-theme=true\n");
  EXPECT_TRUE(facts->apps_theme_dark());
  EXPECT_FALSE(facts->taskbar_theme_light());
  // A light theme's name makes the apps light, not the taskbar: panels are often dark
  // whatever the GTK theme, and the black icon would vanish on one.
  write("[Settings]\ngtk-theme-name=Adwaita\n");
  EXPECT_FALSE(facts->apps_theme_dark());
  EXPECT_FALSE(facts->taskbar_theme_light());
  {
    auto service = portal(0, true);  // no preference defers to GTK
    EXPECT_FALSE(facts->apps_theme_dark());
    EXPECT_FALSE(facts->taskbar_theme_light());
  }
  {
    auto service = portal(2, true);  // a stated preference for light
    EXPECT_TRUE(facts->taskbar_theme_light());
  }
  {
    // settings.ini still names the light Adwaita theme here, so a dark answer can come only from
    // the portal.
    auto service = portal(1, true);  // the portal's preference wins
    EXPECT_TRUE(facts->apps_theme_dark());
  }
  // A file that cannot be parsed counts as no preference and gives the defaults again, not an
  // error.
  write("not a key file \x01\n[");
  EXPECT_FALSE(facts->apps_theme_dark());
  EXPECT_FALSE(facts->taskbar_theme_light());
  // No portal runs and settings.ini is still broken, so the variable alone makes the apps dark.
  setenv("GTK_THEME", "Adwaita:dark", 1);
  EXPECT_TRUE(facts->apps_theme_dark());
  unsetenv("GTK_THEME");
}

// A stand-in logind: the manager finds the session, which has the two properties.
struct Logind {
  // Atomic because the test changes them while the handlers read them on the service's thread.
  // They are declared before the service so that they outlive it: its destructor joins that thread
  // first.
  std::atomic<bool> locked{false}, active{true}, with_locked_hint{true};
  std::unique_ptr<StandInService> service;

  Logind() {
    StandInService::Object manager;
    manager.path = "/org/freedesktop/login1";
    manager.introspection_xml = R"(<node><interface name="org.freedesktop.login1.Manager">
        <method name="GetSessionByPID"><arg type="u" direction="in"/>
          <arg type="o" direction="out"/></method></interface></node>)";
    manager.methods["GetSessionByPID"] = [](GVariant* parameters) -> GVariant* {
      guint32 pid = 0;
      g_variant_get(parameters, "(u)", &pid);
      if (pid != static_cast<guint32>(getpid())) return nullptr;
      return g_variant_new("(o)", "/org/freedesktop/login1/session/_33");
    };
    StandInService::Object session;
    session.path = "/org/freedesktop/login1/session/_33";
    session.introspection_xml = R"(<node><interface name="org.freedesktop.login1.Session">
        <property name="LockedHint" type="b" access="read"/>
        <property name="Active" type="b" access="read"/></interface></node>)";
    // The handlers keep a pointer to this object, so it must stay where it was built; the atomic
    // members already rule out copying and moving.
    session.properties["LockedHint"] = [this]() -> GVariant* {
      return with_locked_hint ? g_variant_new_boolean(locked) : nullptr;
    };
    session.properties["Active"] = [this] { return g_variant_new_boolean(active); };
    service = std::make_unique<StandInService>(G_BUS_TYPE_SYSTEM, "org.freedesktop.login1",
                                               std::vector{manager, session});
  }
};

TEST(BusFacts, AwayFactsFromLogindAndTheScreensaver) {
  auto facts = make_linux_system_facts();
  EXPECT_EQ(facts->away_facts(), facts_without_logind(false)) << "no logind: the screensaver only";
  {
    Logind logind;
    ASSERT_TRUE(logind.service->ok());
    // The session fact is the opposite of Active: an active session gives false, and an inactive
    // one gives true below.
    const std::vector<AwayFact> here = {
        {"lock", false}, {"session", false}, {"screensaver", false}};
    EXPECT_EQ(facts->away_facts(), here);
    logind.locked = true;
    logind.active = false;
    const std::vector<AwayFact> away = {{"lock", true}, {"session", true}, {"screensaver", false}};
    EXPECT_EQ(facts->away_facts(), away);
    // Active still answers, yet the lock and session facts both disappear: a half-known session is
    // left out as a whole.
    logind.with_locked_hint = false;  // an old logind: the session cannot be asked fully
    EXPECT_EQ(facts->away_facts(), facts_without_logind(false));
  }
  EXPECT_EQ(facts->away_facts(), facts_without_logind(false));

  // The X server's own screensaver, when no screensaver service answers.
  ASSERT_EQ(std::system("xset s activate"), 0);
  EXPECT_TRUE(testing::eventually([&] { return facts->screensaver_running(); }));
  EXPECT_EQ(facts->away_facts(), facts_without_logind(true));
  ASSERT_EQ(std::system("xset s reset"), 0);
  EXPECT_TRUE(testing::eventually([&] { return !facts->screensaver_running(); }));

  // A screensaver service answers first.
  std::atomic<bool> active{true};
  StandInService::Object saver;
  saver.path = "/org/freedesktop/ScreenSaver";
  saver.introspection_xml = R"(<node><interface name="org.freedesktop.ScreenSaver">
      <method name="GetActive"><arg type="b" direction="out"/></method></interface></node>)";
  saver.methods["GetActive"] = [&](GVariant*) { return g_variant_new("(b)", active.load()); };
  StandInService service(G_BUS_TYPE_SESSION, "org.freedesktop.ScreenSaver", {saver});
  ASSERT_TRUE(service.ok());
  EXPECT_TRUE(facts->screensaver_running());
  active = false;
  EXPECT_FALSE(facts->screensaver_running());
}

TEST(BusFacts, NotificationState) {
  auto facts = make_linux_system_facts();
  const auto absent = facts->notification_state();
  // Stops here if there is a value, because error() may be read only when there is none.
  ASSERT_FALSE(absent);
  EXPECT_FALSE(absent.error().empty());

  std::atomic<int> inhibited{0};  // 0 true, 1 false, 2 no property
  StandInService::Object server;
  server.path = "/org/freedesktop/Notifications";
  server.introspection_xml = R"(<node><interface name="org.freedesktop.Notifications">
      <property name="Inhibited" type="b" access="read"/></interface></node>)";
  server.properties["Inhibited"] = [&]() -> GVariant* {
    if (inhibited == 2) return nullptr;
    return g_variant_new_boolean(inhibited == 0);
  };
  StandInService service(G_BUS_TYPE_SESSION, "org.freedesktop.Notifications", {server});
  ASSERT_TRUE(service.ok());
  // Inhibited true gives 2 and false gives 5.
  EXPECT_EQ(facts->notification_state(), 2u);
  inhibited = 1;
  EXPECT_EQ(facts->notification_state(), 5u);
  inhibited = 2;
  // A server that runs but lacks the property counts as not inhibited, unlike a missing server,
  // which is an error.
  EXPECT_EQ(facts->notification_state(), 5u);
}

TEST(BusFacts, VersionFoldersAndProcessors) {
  auto facts = make_linux_system_facts();
  const auto text = facts->windows_version_text();
  EXPECT_NE(text.find(", kernel "), std::string::npos) << text;
  EXPECT_EQ(facts->windows_build(), 0u);
  // The folder is the configuration root itself, with no subfolder of the application added.
  EXPECT_EQ(facts->settings_folder(), std::string(std::getenv("XDG_CONFIG_HOME")));
  EXPECT_FALSE(facts->temp_folder().empty());
  EXPECT_GE(facts->processor_count(), 1u);
}

}  // namespace
}  // namespace skydrift
