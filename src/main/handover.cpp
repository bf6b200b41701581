// Encoding and splitting the hand-over message.
#include "main/handover.hpp"

#include <fmt/core.h>

#include "main/utf8.hpp"

namespace skydrift {

// The folder "/tmp" with the arguments "skydrift" and "--x" becomes "/tmp", a zero byte,
// "skydrift", a zero byte, "--x". Without arguments the message is the folder alone.
std::string encode_handover(std::string_view cwd, const std::vector<std::string>& args) {
  std::string message = to_valid_utf8(cwd);
  for (const auto& arg : args) {
    message += '\0';
    message += to_valid_utf8(arg);
  }
  return message;
}

std::expected<Handover, std::string> parse_handover(std::string_view bytes) {
  if (bytes.empty()) return std::unexpected(std::string("an empty message"));
  // Measured on the raw bytes, since the conversion below can lengthen the text: U+FFFD takes
  // three bytes in UTF-8.
  if (bytes.size() > kMaxHandoverBytes) {
    return std::unexpected(fmt::format("more than {} bytes", kMaxHandoverBytes));
  }
  // An argument the system gave in another encoding still makes a launch.
  const std::string text = to_valid_utf8(bytes);
  const std::string_view valid(text);
  Handover handover;
  std::size_t start = 0;
  bool first = true;
  // Each zero byte begins one more argument, so two of them give two arguments, and a message
  // ending in a zero byte gives an empty last one. The loop ends after the piece that no zero byte
  // follows.
  for (;;) {
    const auto zero = valid.find('\0', start);
    std::string piece(valid.substr(start, zero == std::string_view::npos ? zero : zero - start));
    if (first) {
      handover.cwd = std::move(piece);
      first = false;
    } else {
      handover.args.push_back(std::move(piece));
    }
    if (zero == std::string_view::npos) break;
    start = zero + 1;
  }
  return handover;
}

std::string dropped_handover_line(std::string_view why) {
  return fmt::format("second launch: a hand-over was dropped ({})", why);
}

std::string refused_peer_line(unsigned uid) {
  return fmt::format("second launch: a connection of user {} was refused unread", uid);
}

}  // namespace skydrift
