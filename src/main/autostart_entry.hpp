// The login item's autostart entry as text: writing it (the Exec quoting and the value escapes
// of desktop entries), a strict reader, and what an entry under either folder means for
// "is enabled". Pure: the files themselves are the platform's.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skydrift {

// The entry's file name, in "autostart" under the user's and the system's config folders.
inline constexpr std::string_view kAutostartFileName = "com.brightmoor.skydrift.desktop";

// One argument for an Exec line: in double quotes when it holds a reserved character, with
// `"`, `` ` ``, `$` and `\` backslashed inside; every `%` doubled.
std::string quote_exec_argument(std::string_view argument);
// The program, then each argument, quoted and joined by spaces.
std::string exec_line(std::string_view program, const std::vector<std::string>& args);
// The reverse of exec_line, as a desktop reads it: the arguments, the program first.
std::expected<std::vector<std::string>, std::string> split_exec(std::string_view exec);

// A string value as it is stored: `\` as `\\`, line ends and tabs as `\n`, `\r`, `\t`, a
// leading space as `\s`.
std::string escape_value(std::string_view value);

// The whole file: Type, Name, Comment, Icon, Exec, enabled for the desktop's start-up list.
std::string render_autostart_entry(std::string_view program, const std::vector<std::string>& args);

// The keys of the "[Desktop Entry]" group, their string values unescaped. Refused: text that
// is not UTF-8 or holds a NUL, a first group of another name, a line that is neither a
// comment, a group nor a key, a key twice in a group, a group twice, a bad escape.
// Longer files are refused unread.
inline constexpr std::size_t kMaxEntryBytes = std::size_t{64} * 1024;
using DesktopEntry = std::map<std::string, std::string, std::less<>>;
std::expected<DesktopEntry, std::string> parse_desktop_entry(std::string_view text);

// What one folder's entry says: there is none, it starts the app, the user turned it off
// ("Hidden=true" or "X-GNOME-Autostart-enabled=false"), or it cannot be read as an entry.
enum class EntryState { absent, enabled, disabled, broken };
// Nothing for a file that is not there.
EntryState entry_state(const std::optional<std::string>& text);

// What the desktop starts: the user's entry when there is one (it hides the system's of the
// same name, whatever it says), else the system's; enabled when that one starts the app.
bool login_item_enabled(EntryState user, EntryState system);
// A user's entry that keeps the item off whatever the system's says.
inline bool entry_blocks(EntryState state) {
  return state == EntryState::disabled || state == EntryState::broken;
}

}  // namespace skydrift
