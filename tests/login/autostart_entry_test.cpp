// The autostart entry's text: Exec quoting both ways, the strict reader, what the entries of
// the two folders mean together, the hand-over message and its UTF-8 repair. (How GLib's own
// loader takes the written files: login_item_test.)
#include "main/autostart_entry.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/handover.hpp"
#include "main/utf8.hpp"

namespace skydrift {
namespace {

using namespace std::string_literals;

// Checks, on strings alone, how autostart entries and hand-over messages are written and read
// back. Program paths go through exec_line and must return from split_exec unchanged. Whole entry
// texts are sorted into states by entry_state, and login_item_enabled turns the user's and the
// system's state into one answer. The hand-over tests encode a folder with arguments and parse the
// bytes again, and the UTF-8 repair is also checked by itself. The tests share constants but no
// mutable state, so they can run in any order.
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
    // A literal %f in a path must come back as text although split_exec drops a bare %U, so the
    // writer has to double each percent sign.
    auto args = split_exec(exec);
    ASSERT_TRUE(args) << exec << ": " << args.error();
    EXPECT_EQ(*args, (std::vector<std::string>{program, "--autostart"})) << exec;
  }
}

TEST(ExecLine, QuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(exec_line("/usr/bin/skydrift", {"--autostart"}), "/usr/bin/skydrift --autostart");
  EXPECT_EQ(quote_exec_argument("/a b"), "\"/a b\"");
  // Inside the quotes the double quote, dollar, backtick and backslash each gain one backslash;
  // the plain letters stay as they are.
  EXPECT_EQ(quote_exec_argument("/a\"b$c`d\\e"), "\"/a\\\"b\\$c\\`d\\\\e\"");
  // A percent sign is doubled but does not by itself call for quotes.
  EXPECT_EQ(quote_exec_argument("/100%"), "/100%%");
  // Without the quotes an empty argument would vanish from the line.
  EXPECT_EQ(quote_exec_argument(""), "\"\"");
}

TEST(SplitExec, RefusesLinesALauncherCouldNotRun) {
  // In order: no program twice, an open quote, a backslash before a letter that needs none, an
  // unknown field code, a lone percent sign, an empty program name, and a final backslash with
  // nothing to escape.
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
  // A std::string, since two string literals cannot be joined with + in the table below.
  const std::string ours = kOurs;
  // No file is absent, but an empty file is broken. Hidden=true gives disabled even without Type
  // or Exec, so it counts before the required keys are checked. Another group may follow the main
  // one with its own Exec, but may not come before it.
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

// The user's entry hides the system's of the same name, whatever either says.
TEST(LoginItemEnabled, TheUsersEntryHidesTheSystems) {
  using enum EntryState;
  struct Case {
    EntryState user, system;
    bool enabled;
  };
  // A broken user entry hides an enabled system one just as a disabled one does; the system's
  // state decides when the user's is absent.
  const Case cases[] = {
      {absent, absent, false},  {enabled, absent, true},    {absent, enabled, true},
      {enabled, enabled, true}, {disabled, enabled, false}, {enabled, disabled, true},
      {broken, enabled, false}, {enabled, broken, true},    {disabled, absent, false},
      {broken, absent, false},  {absent, disabled, false},  {absent, broken, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(login_item_enabled(c.user, c.system), c.enabled)
        << static_cast<int>(c.user) << " " << static_cast<int>(c.system);
  }
}

TEST(Handover, EncodesTheFolderThenEachArgumentAfterAZero) {
  const std::vector<std::string> args = {"/usr/bin/skydrift", "--autostart", "", "ä b"};
  const std::string message = encode_handover("/home/me", args);
  // The s suffix keeps the embedded zeros; a plain literal would compare as just "/home/me". The
  // empty third argument shows as two zeros in a row.
  EXPECT_EQ(message, "/home/me\0/usr/bin/skydrift\0--autostart\0\0ä b"s);
  auto parsed = parse_handover(message);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, (Handover{"/home/me", args}));
  // No zero at all means a folder with no arguments, not an error.
  auto bare = parse_handover("/only/a/folder");
  ASSERT_TRUE(bare);
  EXPECT_EQ(*bare, (Handover{"/only/a/folder", {}}));
}

TEST(Handover, BytesThatAreNotUtf8AreSentAndTakenAsReplacementCharacters) {
  // The overlong NUL C0 80 turns into two replacement characters, so it cannot pass for a
  // separator.
  EXPECT_EQ(encode_handover("/h\xFF", {"/a", "\xFF\xFE", "\xC0\x80"}),
            "/h\uFFFD\0/a\0\uFFFD\uFFFD\0\uFFFD\uFFFD"s);
  auto parsed = parse_handover("/a\0\xFF\xFE\0ok\xC3"s);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, (Handover{"/a", {"\uFFFD\uFFFD", "ok\uFFFD"}}));
}

// Each maximal piece that cannot begin a well-formed sequence is one U+FFFD.
TEST(Utf8, IllFormedPiecesAreReplaced) {
  struct Case {
    std::string in, out;
  };
  // E2 82 is a valid start and becomes one mark, while ED cannot be followed by A0, so ED, A0 and
  // 80 are replaced one by one.
  const Case cases[] = {
      {"plain ä €  𝄞", "plain ä €  𝄞"},
      {"\xFF", "\uFFFD"},
      {"a\xC3", "a\uFFFD"},                    // cut off
      {"\xC0\x80", "\uFFFD\uFFFD"},            // an overlong NUL
      {"\xE2\x82", "\uFFFD"},                  // a cut-off three-byte sequence is one piece
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // a surrogate
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\xF0\x9F\x98", "\uFFFD"},
      {"x\x80y", "x\uFFFDy"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_valid_utf8(c.in), c.out) << c.in;
    // Text counts as valid exactly when the repair leaves it unchanged.
    EXPECT_EQ(is_utf8(c.in), c.in == c.out) << c.in;
    EXPECT_TRUE(is_utf8(to_valid_utf8(c.in))) << c.in;
  }
}

TEST(Handover, MalformedAndOversizedMessagesAreRefused) {
  EXPECT_EQ(parse_handover("").error(), "an empty message");
  EXPECT_EQ(parse_handover(std::string(kMaxHandoverBytes + 1, 'a')).error(),
            "more than 1048576 bytes");
  // The limit itself is still accepted, and so are an empty folder and empty arguments.
  EXPECT_TRUE(parse_handover(std::string(kMaxHandoverBytes, '\0')));
  EXPECT_EQ(dropped_handover_line("an empty message"),
            "second launch: a hand-over was dropped (an empty message)");
}

}  // namespace
}  // namespace skydrift
