// The UTF-8 check of texts read from outside, and the replacement of what is ill-formed.
#include "main/utf8.hpp"

#include <cstddef>

namespace skydrift {

namespace {

struct Sequence {
  std::size_t length;  // of the whole sequence, or of the ill-formed piece
  bool valid;
};

// The sequence at the start of `text` (not empty), by the table of well-formed byte sequences:
// the second byte's range excludes overlong forms, surrogates and points past U+10FFFF.
Sequence first_sequence(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {.length = 1, .valid = true};
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {.length = 1, .valid = false};
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (k == text.size()) return {.length = k, .valid = false};
    const auto next = static_cast<unsigned char>(text[k]);
    if (next < low || next > high) return {.length = k, .valid = false};
    low = 0x80;
    high = 0xBF;
  }
  return {.length = length, .valid = true};
}

}  // namespace

bool is_utf8(std::string_view text) {
  while (!text.empty()) {
    const Sequence sequence = first_sequence(text);
    if (!sequence.valid) return false;
    text.remove_prefix(sequence.length);
  }
  return true;
}

std::string to_valid_utf8(std::string_view text) {
  std::string valid;
  valid.reserve(text.size());
  while (!text.empty()) {
    const Sequence sequence = first_sequence(text);
    if (sequence.valid) {
      valid.append(text.substr(0, sequence.length));
    } else {
      valid.append("\xEF\xBF\xBD");
    }
    text.remove_prefix(sequence.length);
  }
  return valid;
}

}  // namespace skydrift
