/*
 * Writes a text report to the Desktop or, failing that, to the temporary folder, and opens what
 * was written. The line ends are converted once, write_in makes one attempt in one folder, and
 * write_report_file strings the two attempts together. The reason for leaving the Desktop travels
 * through an out string; when that stays empty, write_and_open knows the Desktop was used and logs
 * nothing.
 */
#include "modes/report_file.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace skydrift {

namespace {

// The texts are UTF-8: the path is made from them as such (on Windows a plain string would be
// read in the ANSI code page), and told back as such.
std::expected<std::string, std::string> write_in(const std::string& folder, std::string_view name,
                                                 const std::string& bytes) {
  const auto utf8_path = [](std::string_view text) {
    return std::filesystem::path(
        std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
  };
  const std::filesystem::path file = utf8_path(folder) / utf8_path(name);
  const std::u8string file_text = file.u8string();
  std::string path(file_text.begin(), file_text.end());
  // Binary mode keeps the stream on Windows from adding another CR to the finished CR LF pairs.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return std::unexpected(fmt::format("{}: {}", path, std::strerror(errno)));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so the test after it also catches a write that fails
  // only then.
  out.close();
  if (!out) return std::unexpected(fmt::format("{}: the write failed", path));
  return path;
}

}  // namespace

std::string with_crlf(std::string_view text) {
  std::string out;
  // Room for one added CR per 32 characters; with shorter lines the string simply grows.
  out.reserve(text.size() + text.size() / 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The i == 0 test guards the look back at the character before: "\na\r\n" becomes "\r\na\r\n".
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

std::expected<std::string, std::string> write_report_file(const std::optional<std::string>& desktop,
                                                          const std::string& temp,
                                                          std::string_view name,
                                                          std::string_view text,
                                                          std::string* why_not_desktop) {
  const std::string bytes = with_crlf(text);
  std::string why = "no Desktop folder was found";
  if (desktop && !desktop->empty()) {
    auto written = write_in(*desktop, name, bytes);
    if (written) return written;
    why = fmt::format("the Desktop could not be written ({})", written.error());
  }
  // Reached only when the Desktop was not written; a success above leaves the caller's string
  // untouched.
  if (why_not_desktop) *why_not_desktop = why;
  return write_in(temp, name, bytes);
}

void write_and_open(const std::optional<std::string>& desktop, const std::string& temp,
                    std::string_view name, std::string_view text,
                    const std::function<void(const std::string& path)>& open,
                    const std::function<void(const std::string& line)>& log) {
  std::string why_not_desktop;
  auto written = write_report_file(desktop, temp, name, text, &why_not_desktop);
  // A reader looks for the file on the Desktop first: say where it went instead.
  if (written && !why_not_desktop.empty() && log)
    log(fmt::format("{} went to {}: {}", name, *written, why_not_desktop));
  if (written && open) open(*written);
}

}  // namespace skydrift
