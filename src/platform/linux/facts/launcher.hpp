// Opening a URL or a document with the desktop's default handler (GIO), never through a shell.
#pragma once

#include <expected>
#include <string>

namespace skydrift::linux_facts {

// A text with a URI scheme is opened as it is; anything else is a file path (made absolute).
std::expected<void, std::string> open_with_default_handler(const std::string& path_or_url);

}  // namespace skydrift::linux_facts
