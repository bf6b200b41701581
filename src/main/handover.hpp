// The hand-over of a second copy to the running one: its current folder, then a zero byte
// before each of its arguments (the program path first), UTF-8 with no terminator.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace skydrift {

// The running copy reads no more than this from one second copy.
inline constexpr std::size_t kMaxHandoverBytes = std::size_t{1024} * 1024;

struct Handover {
  std::string cwd;
  std::vector<std::string> args;
  friend bool operator==(const Handover&, const Handover&) = default;
};

// Bytes of the folder or an argument that are not UTF-8 are sent as U+FFFD.
std::string encode_handover(std::string_view cwd, const std::vector<std::string>& args);

// Refuses an empty message and one longer than kMaxHandoverBytes, the error saying which;
// bytes that are not UTF-8 come out as U+FFFD.
std::expected<Handover, std::string> parse_handover(std::string_view bytes);

// The app-log lines of the running copy for a hand-over it drops.
std::string dropped_handover_line(std::string_view why);
std::string refused_peer_line(unsigned uid);

}  // namespace skydrift
