/*
 * Formats the registry values as one line of text and corrects the product name by build number. A
 * build that does not parse counts as 0, which lies below the Windows 11 threshold, so the name
 * then stays as read.
 */
#include "sys/windows_version.hpp"

#include <fmt/format.h>

#include <limits>

namespace skydrift {

namespace {

constexpr std::uint32_t kFirstWindows11Build = 22000;

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement is never replaced again. `from`
  // must not be empty, as it would match without end.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

std::uint32_t parse_windows_build(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so the 64-bit value cannot overflow before it is rejected.
    if (value > std::numeric_limits<std::uint32_t>::max()) return 0;
  }
  return static_cast<std::uint32_t>(value);
}

std::string windows_version_text(const std::optional<WindowsVersionValues>& key) {
  if (!key) return "unknown (registry)";
  const std::string build = key->current_build_number.value_or("");
  const std::string ubr = key->ubr ? fmt::format(".{}", *key->ubr) : std::string();
  std::string product = key->product_name.value_or("");
  // "Windows 10 Pro" becomes "Windows 11 Pro" at build 22631 and stays as it is at 19045.
  if (parse_windows_build(build) >= kFirstWindows11Build) {
    product = replace_all(std::move(product), "Windows 10", "Windows 11");
  }
  return fmt::format("{} {}, build {}{}", product, key->display_version.value_or(""), build, ubr);
}

}  // namespace skydrift
