// The UTF-8 and UTF-16 conversions, replacing what is ill-formed as Windows' own do.
#include "main/utf16.hpp"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace skydrift {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point at text[at], and how many bytes it takes; an ill-formed part takes the bytes
// that could still have begun a well-formed sequence (at least one) and gives U+FFFD.
std::pair<char32_t, std::size_t> decode_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t point = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, point = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, point = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return {kReplacement, 1};
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (at + k >= text.size()) return {kReplacement, k};
    const auto next = static_cast<unsigned char>(text[at + k]);
    const unsigned char least = k == 1 ? low : 0x80, most = k == 1 ? high : 0xBF;
    if (next < least || next > most) return {kReplacement, k};
    point = (point << 6) | (next & 0x3F);
  }
  return {point, length};
}

// A UTF-16 code unit; where wchar_t is wider than 16 bits (Linux) a value past 0xFFFF is none.
std::uint32_t code_unit(wchar_t c) {
  // NOLINTNEXTLINE(bugprone-signed-char-misuse): a wide character, not a byte
  const auto value = static_cast<std::int64_t>(c);
  return value < 0 || value > 0xFFFF ? std::uint32_t{kReplacement}
                                     : static_cast<std::uint32_t>(value);
}

void append_utf8(std::string& out, char32_t point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

}  // namespace

std::wstring utf16_from_utf8(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto [point, length] = decode_at(text, at);
    at += length;
    if (point < 0x10000) {
      out += static_cast<wchar_t>(point);
    } else {
      out += static_cast<wchar_t>(0xD800 + ((point - 0x10000) >> 10));
      out += static_cast<wchar_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
    }
  }
  return out;
}

std::string utf8_from_utf16(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const std::uint32_t unit = code_unit(text[at]);
    char32_t point = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < text.size()) {
      const std::uint32_t trail = code_unit(text[at + 1]);
      if (trail >= 0xDC00 && trail <= 0xDFFF) {
        point = 0x10000 + ((unit - 0xD800) << 10) + (trail - 0xDC00);
        ++at;
      }
    }
    if (point >= 0xD800 && point <= 0xDFFF) point = kReplacement;  // unpaired
    append_utf8(out, point);
  }
  return out;
}

}  // namespace skydrift
