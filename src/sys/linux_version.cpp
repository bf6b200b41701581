/*
 * Parses os-release text into a map and builds a one-line system version from it. parse_os_release
 * trims each line and stores it only if valid_key accepts the key and unquote the value, so a
 * malformed line costs only itself. linux_version_text then looks up the two fields it prints.
 */
#include "sys/linux_version.hpp"

#include <fmt/format.h>

namespace skydrift {

namespace {

bool valid_key(std::string_view key) {
  if (key.empty()) return false;
  for (char c : key) {
    const bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

// The value after "=": unquoted, or one quoted string; none when the quoting is broken.
std::optional<std::string> unquote(std::string_view raw) {
  // "KEY=" is a valid empty value, distinct from the none that drops a line.
  if (raw.empty()) return std::string();
  const char quote = raw.front();
  if (quote != '"' && quote != '\'') {
    if (raw.find_first_of("\"'\\$` \t") != std::string_view::npos) return std::nullopt;
    return std::string(raw);
  }
  std::string value;
  for (std::size_t i = 1; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == quote) {
      // Anything after the closing quote, as in "a"b, rejects the value.
      if (i + 1 != raw.size()) return std::nullopt;
      return value;
    }
    // Only four characters can be escaped, and only in double quotes: \$ becomes $, while \n keeps
    // its backslash.
    if (quote == '"' && c == '\\' && i + 1 < raw.size()) {
      const char next = raw[i + 1];
      if (next == '"' || next == '\\' || next == '$' || next == '`') {
        value += next;
        ++i;
        continue;
      }
    }
    value += c;
  }
  return std::nullopt;  // no closing quote
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // Also drops the carriage return of CRLF line ends.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

OsRelease parse_os_release(std::string_view text) {
  OsRelease fields;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = trim(text.substr(0, end));
    // A last line without a newline is still parsed; the emptied text then ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, eq);
    if (!valid_key(key)) continue;
    // A repeated key takes its last valid value; a malformed repeat leaves the earlier one.
    if (auto value = unquote(line.substr(eq + 1)))
      fields.insert_or_assign(std::string(key), *value);
  }
  return fields;
}

std::string linux_version_text(const std::optional<OsRelease>& os_release,
                               std::string_view kernel_release) {
  if (!os_release) return "unknown (os-release)";
  // The fallback covers a missing key only; a stored empty value stays empty.
  const auto field = [&](std::string_view key, std::string_view fallback) {
    const auto it = os_release->find(key);
    return it == os_release->end() ? std::string(fallback) : it->second;
  };
  return fmt::format("{} {}, kernel {}", field("NAME", "Linux"), field("VERSION_ID", ""),
                     kernel_release);
}

}  // namespace skydrift
