// The autostart entry's text: Exec quoting both ways (and as GLib's own reader takes it), the
// strict reader, what an entry in each folder means, and the hand-over message.
#include "main/autostart_entry.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/handover.hpp"

namespace skydrift {
namespace {

using namespace std::string_literals;

const std::vector<std::string> kPrograms = {
    "/usr/bin/skydrift",
    "/opt/My Apps/skydrift",
    "/home/o'neil/\"quoted\" dir/skydrift",
    "/tmp/back\\slash/and\\\\two",
    "/tmp/$HOME and `date`/skydrift",
    "/tmp/100% sure/%f%%/skydrift",
    "/tmp/tab\there/new\nline/sky",
    " /leading space",
    "/tmp/ünïcødé/skydrift;&|<>~*?#()",
};

TEST(ExecLine, EveryPathComesBackWhole) {
  for (const auto& program : kPrograms) {
    const std::string exec = exec_line(program, {"--autostart"});
    auto args = split_exec(exec);
    ASSERT_TRUE(args) << exec << ": " << args.error();
    EXPECT_EQ(*args, (std::vector<std::string>{program, "--autostart"})) << exec;
  }
}

TEST(ExecLine, QuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(exec_line("/usr/bin/skydrift", {"--autostart"}), "/usr/bin/skydrift --autostart");
  EXPECT_EQ(quote_exec_argument("/a b"), "\"/a b\"");
  EXPECT_EQ(quote_exec_argument("/a\"b$c`d\\e"), "\"/a\\\"b\\$c\\`d\\\\e\"");
  EXPECT_EQ(quote_exec_argument("/100%"), "/100%%");
  EXPECT_EQ(quote_exec_argument(""), "\"\"");
}

// GLib reads the key with its value escapes, then the launcher expands "%%" and splits the
// line as a shell would: the program must come out as it went in.
TEST(ExecLine, GLibReadsTheWrittenFileToTheSamePath) {
  for (const auto& program : kPrograms) {
    const std::string text = render_autostart_entry(program, {"--autostart"});
    GKeyFile* file = g_key_file_new();
    ASSERT_TRUE(
        g_key_file_load_from_data(file, text.c_str(), text.size(), G_KEY_FILE_NONE, nullptr))
        << text;
    gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
    ASSERT_NE(exec, nullptr);
    std::string expanded;
    for (const char* c = exec; *c; ++c) {
      expanded += *c;
      if (*c == '%' && c[1] == '%') ++c;
    }
    gint argc = 0;
    gchar** argv = nullptr;
    ASSERT_TRUE(g_shell_parse_argv(expanded.c_str(), &argc, &argv, nullptr)) << exec;
    ASSERT_EQ(argc, 2) << exec;
    EXPECT_EQ(std::string(argv[0]), program) << exec;
    EXPECT_EQ(std::string(argv[1]), "--autostart");
    g_strfreev(argv);
    g_free(exec);
    g_key_file_unref(file);
  }
}

TEST(SplitExec, RefusesLinesALauncherCouldNotRun) {
  for (const char* bad :
       {"", "   ", "\"unclosed", "\"/a\\b\"", "/a %z", "/a %", "\"\" x", "/a \\"}) {
    EXPECT_FALSE(split_exec(bad)) << bad;
  }
  auto codes = split_exec("/bin/app %U --x");
  ASSERT_TRUE(codes);
  EXPECT_EQ(*codes, (std::vector<std::string>{"/bin/app", "--x"}));
}

constexpr const char* kOurs =
    "[Desktop Entry]\nType=Application\nName=Skydrift\nExec=/usr/bin/skydrift --autostart\n";

TEST(EntryState, WhatAFolderHoldsMeans) {
  struct Case {
    std::optional<std::string> text;
    EntryState state;
  };
  const std::string ours = kOurs;
  const Case cases[] = {
      {std::nullopt, EntryState::absent},
      {ours, EntryState::enabled},
      {render_autostart_entry("/opt/a b/skydrift", {"--autostart"}), EntryState::enabled},
      {"# made by hand\n\n" + ours + "Name[de]=Himmel\n[Desktop Action x]\nExec=y\n",
       EntryState::enabled},
      {"[Desktop Entry]\r\nType=Application\r\nExec = /bin/sky\r\n", EntryState::enabled},
      {ours + "Hidden=true\n", EntryState::disabled},
      {ours + "X-GNOME-Autostart-enabled=false\n", EntryState::disabled},
      {"[Desktop Entry]\nHidden=true\n", EntryState::disabled},
      {ours + "Hidden=false\nX-GNOME-Autostart-enabled=true\n", EntryState::enabled},
      {"", EntryState::broken},
      {"garbage", EntryState::broken},
      {"[Other]\nExec=x\n" + ours, EntryState::broken},
      {ours + "Exec=/bin/other\n", EntryState::broken},
      {ours + ours, EntryState::broken},
      {ours + "not a key line\n", EntryState::broken},
      {ours + "Bad Key=1\n", EntryState::broken},
      {ours + "Comment=a\\qb\n", EntryState::broken},
      {ours + "Comment=\xC3\x28\n", EntryState::broken},
      {ours + "Comment=a\0b\n"s, EntryState::broken},
      {"[Desktop Entry]\nType=Link\nExec=/bin/x\n", EntryState::broken},
      {"[Desktop Entry]\nType=Application\n", EntryState::broken},
      {"[Desktop Entry]\nType=Application\nExec=\"/bin/x\n", EntryState::broken},
      {ours + "Comment=" + std::string(kMaxEntryBytes, 'x') + "\n", EntryState::broken},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(entry_state(c.text), c.state) << c.text.value_or("(none)");
  }
}

TEST(LoginItemEnabled, OnInOneFolderAndOffInNeither) {
  using enum EntryState;
  struct Case {
    EntryState user, system;
    bool enabled;
  };
  const Case cases[] = {
      {absent, absent, false},  {enabled, absent, true},    {absent, enabled, true},
      {enabled, enabled, true}, {disabled, enabled, false}, {enabled, disabled, false},
      {broken, enabled, false}, {enabled, broken, false},   {disabled, absent, false},
      {broken, absent, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(login_item_enabled(c.user, c.system), c.enabled)
        << static_cast<int>(c.user) << " " << static_cast<int>(c.system);
  }
}

TEST(Handover, EncodesTheFolderThenEachArgumentAfterAZero) {
  const std::vector<std::string> args = {"/usr/bin/skydrift", "--autostart", "", "ä b"};
  const std::string message = encode_handover("/home/me", args);
  EXPECT_EQ(message, "/home/me\0/usr/bin/skydrift\0--autostart\0\0ä b"s);
  auto parsed = parse_handover(message);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, (Handover{"/home/me", args}));
  auto bare = parse_handover("/only/a/folder");
  ASSERT_TRUE(bare);
  EXPECT_EQ(*bare, (Handover{"/only/a/folder", {}}));
}

TEST(Handover, MalformedAndOversizedMessagesAreRefused) {
  EXPECT_EQ(parse_handover("").error(), "an empty message");
  EXPECT_EQ(parse_handover("/a\0\xFF\xFE"s).error(), "not UTF-8");
  EXPECT_EQ(parse_handover("/a\xC0\x80").error(), "not UTF-8");  // an overlong NUL
  EXPECT_EQ(parse_handover(std::string(kMaxHandoverBytes + 1, 'a')).error(),
            "more than 1048576 bytes");
  EXPECT_TRUE(parse_handover(std::string(kMaxHandoverBytes, '\0')));
  EXPECT_EQ(dropped_handover_line("an empty message"),
            "second launch: a hand-over was dropped (an empty message)");
}

}  // namespace
}  // namespace skydrift
