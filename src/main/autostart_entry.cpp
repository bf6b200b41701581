// Autostart entries: Exec quoting, value escapes, the strict reader and the enabled rule.
#include "main/autostart_entry.hpp"

#include <fmt/core.h>

#include "main/utf8.hpp"

namespace skydrift {

namespace {

// One of these anywhere in an argument makes quote_exec_argument quote it. The percent sign is not
// among them: doubling it is enough.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
// Shared by writer and reader: quote_exec_argument puts a backslash before each of these, and
// split_exec accepts a backslash inside quotes before nothing else, so the two must stay in step.
constexpr std::string_view kBackslashedInQuotes = "\"`$\\";
// Field codes a launcher expands; with no files or URLs to pass they stand for nothing.
constexpr std::string_view kFieldCodes = "fFuUdDnNickvm";

// Reads left to right and takes each backslash together with the character after it, so a doubled
// backslash cannot start another escape: the stored `\\n` comes out as a backslash and an n, not
// as a line end.
std::expected<std::string, std::string> unescape_value(std::string_view raw) {
  std::string value;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\') {
      value += raw[i];
      continue;
    }
    if (++i == raw.size()) return std::unexpected(std::string("a value ends in a backslash"));
    switch (raw[i]) {
      case 's':
        value += ' ';
        break;
      case 'n':
        value += '\n';
        break;
      case 't':
        value += '\t';
        break;
      case 'r':
        value += '\r';
        break;
      case '\\':
        value += '\\';
        break;
      // Lists separate their items with ';', and "\;" keeps one inside an item.
      case ';':
        value += "\\;";
        break;
      default:
        return std::unexpected(fmt::format("a bad escape \\{}", raw[i]));
    }
  }
  return value;
}

// The name before any bracket must be non-empty and made of ASCII letters, digits and hyphens. The
// locale must be non-empty too: "Name[de]" has 8 characters with the bracket at 4, and 8 > 6
// passes, while "Name[]" has 6 and fails.
bool valid_key(std::string_view key) {
  const auto open = key.find('[');
  const std::string_view name = key.substr(0, open);
  if (name.empty()) return false;
  for (char c : name) {
    const bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return false;
  }
  if (open == std::string_view::npos) return true;
  // A locale: "Name[de_DE@euro]".
  return key.back() == ']' && key.size() > open + 2 &&
         key.substr(open + 1, key.size() - open - 2).find_first_of("[]") == std::string_view::npos;
}

// Strips only spaces and tabs. On values it runs before unescape_value, so a leading space stored
// as `\s` survives.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

// Doubles percent signs first, then quotes if needed: `100%` becomes `100%%` with no quotes, and
// `a $b` becomes `"a \$b"`. An empty argument becomes `""`, as it would otherwise vanish between
// the spaces of the line.
std::string quote_exec_argument(std::string_view argument) {
  std::string doubled;
  for (char c : argument) {
    doubled += c;
    if (c == '%') doubled += '%';
  }
  if (!argument.empty() && argument.find_first_of(kReserved) == std::string_view::npos) {
    return doubled;
  }
  std::string quoted = "\"";
  for (char c : doubled) {
    if (kBackslashedInQuotes.find(c) != std::string_view::npos) quoted += '\\';
    quoted += c;
  }
  return quoted + '"';
}

std::string exec_line(std::string_view program, const std::vector<std::string>& args) {
  std::string line = quote_exec_argument(program);
  for (const auto& arg : args) line += ' ' + quote_exec_argument(arg);
  return line;
}

// A one-pass scanner with two flags: `quoted` is true between double quotes, `in_argument` once
// the current argument has begun, even if it is still empty. Quoted and bare pieces that touch
// form one argument, so `a"b c"d` gives `ab cd`.
std::expected<std::vector<std::string>, std::string> split_exec(std::string_view exec) {
  std::vector<std::string> args;
  std::string current;
  bool in_argument = false;
  bool quoted = false;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    // Tested before the quotes, so percent codes are handled alike inside and outside them.
    if (c == '%') {
      if (i + 1 == exec.size()) return std::unexpected(std::string("a lone % at the end"));
      const char code = exec[++i];
      if (code == '%') {
        current += '%';
        in_argument = true;
      } else if (kFieldCodes.find(code) == std::string_view::npos) {
        return std::unexpected(fmt::format("an unknown field code %{}", code));
      }
      // A known field code adds no text and does not begin an argument, so `app %U` yields just
      // `app` and no empty second argument.
      continue;
    }
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\') {
        if (i + 1 == exec.size() || kBackslashedInQuotes.find(exec[i + 1]) == std::string::npos) {
          return std::unexpected(std::string("a bad backslash in quotes"));
        }
        current += exec[++i];
      } else {
        current += c;
      }
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n') {
      // Testing the flag rather than the text keeps an argument written as `""` and lets a run of
      // spaces count as one separator.
      if (in_argument) args.push_back(std::move(current));
      // The string may just have been moved from, which leaves its content unspecified, so it is
      // cleared before reuse.
      current.clear();
      in_argument = false;
    } else if (c == '"') {
      quoted = true;
      in_argument = true;
    } else if (c == '\\') {
      if (i + 1 == exec.size()) return std::unexpected(std::string("a backslash at the end"));
      current += exec[++i];
      in_argument = true;
    } else {
      current += c;
      in_argument = true;
    }
  }
  if (quoted) return std::unexpected(std::string("an unclosed quote"));
  if (in_argument) args.push_back(std::move(current));
  // An empty first argument is refused too: `"" --x` splits well but names no program.
  if (args.empty() || args.front().empty()) return std::unexpected(std::string("no program"));
  return args;
}

std::string escape_value(std::string_view value) {
  std::string escaped;
  for (std::size_t i = 0; i < value.size(); ++i) {
    switch (value[i]) {
      case '\\':
        escaped += "\\\\";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      case '\t':
        escaped += "\\t";
        break;
      // Only a leading space needs the escape, because parse_desktop_entry trims the value before
      // it unescapes it; inner spaces are kept as they are.
      case ' ':
        escaped += i == 0 ? "\\s" : " ";
        break;
      default:
        escaped += value[i];
    }
  }
  return escaped;
}

// Two layers, applied in this order: Exec quoting, then value escapes. A backslash in an argument
// is doubled by each, so the file holds four. Reading peels them off in reverse,
// parse_desktop_entry first and split_exec second.
std::string render_autostart_entry(std::string_view program, const std::vector<std::string>& args) {
  return fmt::format(
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Skydrift\n"
      "Comment=Skydrift: a car flies over the desktop\n"
      "Icon=com.brightmoor.skydrift\n"
      "Exec={}\n"
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n",
      escape_value(exec_line(program, args)));
}

// Checks the whole text for size, NUL and UTF-8 first, then goes line by line and stops at the
// first fault, so a caller gets either a complete map or an error, never a partial entry. Line
// numbers in errors start at 1 and count blank lines and comments.
std::expected<DesktopEntry, std::string> parse_desktop_entry(std::string_view text) {
  if (text.size() > kMaxEntryBytes) return std::unexpected(std::string("too large"));
  if (text.find('\0') != std::string_view::npos) return std::unexpected(std::string("a NUL"));
  if (!is_utf8(text)) return std::unexpected(std::string("not UTF-8"));
  DesktopEntry entry;
  std::vector<std::string> groups;
  bool in_entry = false;
  std::size_t number = 0;
  while (!text.empty()) {
    ++number;
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack a line end; then everything left is consumed, which is what ends the
    // loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A comment needs its # in the first column; after a leading space the line is read as a key.
    if (trim(line).empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // The least header is three characters, so "[]" is refused. The line is not trimmed here, so
      // a space after the closing bracket is refused as well.
      if (line.back() != ']' || line.size() < 3 ||
          line.substr(1, line.size() - 2).find_first_of("[]") != std::string_view::npos) {
        return std::unexpected(fmt::format("line {}: a bad group header", number));
      }
      std::string name(line.substr(1, line.size() - 2));
      if (groups.empty() && name != "Desktop Entry") {
        return std::unexpected(fmt::format("the first group is [{}]", name));
      }
      for (const auto& seen : groups) {
        if (seen == name) return std::unexpected(fmt::format("the group [{}] twice", name));
      }
      in_entry = name == "Desktop Entry";
      groups.push_back(std::move(name));
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string_view::npos || groups.empty()) {
      return std::unexpected(fmt::format("line {}: not a key", number));
    }
    const std::string_view key = trim(line.substr(0, eq));
    if (!valid_key(key)) return std::unexpected(fmt::format("line {}: a bad key", number));
    auto value = unescape_value(trim(line.substr(eq + 1)));
    if (!value) return std::unexpected(fmt::format("line {}: {}", number, value.error()));
    // Lines of other groups still have to be well formed, but their keys are not kept.
    if (!in_entry) continue;
    if (!entry.emplace(std::string(key), std::move(*value)).second) {
      return std::unexpected(fmt::format("line {}: the key {} twice", number, key));
    }
  }
  if (groups.empty()) return std::unexpected(std::string("no [Desktop Entry] group"));
  return entry;
}

EntryState entry_state(const std::optional<std::string>& text) {
  if (!text) return EntryState::absent;
  auto entry = parse_desktop_entry(*text);
  if (!entry) return EntryState::broken;
  // A missing key reads as empty text. The views point into `entry`, so they must not outlive it.
  const auto value_of = [&](std::string_view key) -> std::string_view {
    const auto found = entry->find(key);
    return found == entry->end() ? std::string_view() : std::string_view(found->second);
  };
  // The two ways a desktop's start-up settings turn an entry off.
  const std::string_view hidden = value_of("Hidden");
  const std::string_view enabled = value_of("X-GNOME-Autostart-enabled");
  // Decided before Type and Exec are looked at, so an entry holding nothing but "Hidden=true" is
  // disabled, not broken.
  if (hidden == "true" || hidden == "1" || enabled == "false" || enabled == "0") {
    return EntryState::disabled;
  }
  // With no Exec key split_exec gets empty text and answers "no program", so that entry counts as
  // broken.
  if (value_of("Type") != "Application" || !split_exec(value_of("Exec"))) {
    return EntryState::broken;
  }
  return EntryState::enabled;
}

// A broken user entry is not absent, so it too keeps an enabled system entry from counting.
bool login_item_enabled(EntryState user, EntryState system) {
  return (user != EntryState::absent ? user : system) == EntryState::enabled;
}

}  // namespace skydrift
