// The diagnostics' text files: written with CR LF line ends to the desktop folder, else the
// temporary folder, then opened with the desktop's default handler.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace skydrift {

// Every "\n" as "\r\n" (a "\r\n" already there is kept as it is).
std::string with_crlf(std::string_view text);

// Writes `text` (line feeds turned into CR LF) as `name` in `desktop`, or in `temp` when there
// is no desktop folder or it cannot be written; the whole content is replaced. The path
// written, or the last error. When it is not the desktop, `why_not_desktop` gets the reason.
std::expected<std::string, std::string> write_report_file(const std::optional<std::string>& desktop,
                                                          const std::string& temp,
                                                          std::string_view name,
                                                          std::string_view text,
                                                          std::string* why_not_desktop = nullptr);

// Writes the file and, when that worked, opens it with `open` (its failure is ignored). A file
// that went to the temporary folder is logged: "{name} went to {path}: {why}".
void write_and_open(const std::optional<std::string>& desktop, const std::string& temp,
                    std::string_view name, std::string_view text,
                    const std::function<void(const std::string& path)>& open,
                    const std::function<void(const std::string& line)>& log = nullptr);

}  // namespace skydrift
