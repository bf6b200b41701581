/*
 * Fetches the settings property from the X server and walks its bytes once, keeping two of the
 * settings. xsettings_theme finds the owner window, gets the property and passes its bytes to
 * parse_xsettings, which itself needs no display. Reader holds the position, so each field must be
 * read or skipped in wire order, even when its value is dropped. A failed read ends the parse with
 * nothing, not a half-filled theme.
 */
#include "platform/linux/facts/xsettings.hpp"

#include <X11/Xlib.h>
#include <fmt/format.h>

#include <string_view>

#include "platform/linux/facts/x_display.hpp"

namespace skydrift::linux_facts {

namespace {

constexpr std::uint8_t kInteger = 0, kString = 1, kColour = 2;

// Reads the list front to back; every read checks the bytes left.
class Reader {
 public:
  Reader(std::span<const std::uint8_t> data, bool big_endian) : data_(data), big_(big_endian) {}
  bool skip(std::size_t n) {
    // at_ never passes the size, so this subtraction cannot wrap, while at_ + n could for a huge
    // n.
    if (n > data_.size() - at_) return false;
    at_ += n;
    return true;
  }
  std::optional<std::uint32_t> card(std::size_t bytes) {
    if (bytes > data_.size() - at_) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
      // Takes the most significant byte first in either order: little-endian 34 12 is read as 12,
      // then 34, giving 0x1234.
      const std::uint32_t byte = data_[at_ + (big_ ? i : bytes - 1 - i)];
      value = (value << 8) | byte;
    }
    at_ += bytes;
    return value;
  }
  std::optional<std::string_view> text(std::size_t n) {
    if (n > data_.size() - at_) return std::nullopt;
    std::string_view view(reinterpret_cast<const char*>(data_.data() + at_), n);
    at_ += n;
    return view;
  }

 private:
  std::span<const std::uint8_t> data_;
  bool big_;
  std::size_t at_ = 0;
};

std::size_t padded(std::size_t n) {
  // 5 gives 8 and 8 stays 8, so callers skip 3 or 0 bytes.
  return (n + 3) / 4 * 4;
}

}  // namespace

std::optional<XSettingsTheme> parse_xsettings(std::span<const std::uint8_t> data) {
  // 12 bytes cover the byte order, serial and count, so the unchecked skip below cannot fail.
  if (data.size() < 12 || data[0] > 1) return std::nullopt;
  Reader read(data, data[0] == 1);
  read.skip(4);  // byte order, unused
  const auto serial = read.card(4);
  const auto count = read.card(4);
  if (!serial || !count) return std::nullopt;
  XSettingsTheme theme;
  // A count larger than the data holds stops at the first failed read; a repeated name keeps its
  // last value.
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto type = read.card(1);
    if (!type || !read.skip(1)) return std::nullopt;
    const auto name_length = read.card(2);
    if (!name_length) return std::nullopt;
    const auto name = read.text(*name_length);
    if (!name || !read.skip(padded(*name_length) - *name_length) || !read.card(4)) {
      return std::nullopt;  // the name, its padding and the last-change serial
    }
    switch (*type) {
      case kInteger: {
        const auto value = read.card(4);
        if (!value) return std::nullopt;
        if (*name == "Gtk/ApplicationPreferDarkTheme") theme.prefer_dark = *value != 0;
        break;
      }
      case kString: {
        const auto length = read.card(4);
        if (!length) return std::nullopt;
        const auto value = read.text(*length);
        if (!value || !read.skip(padded(*length) - *length)) return std::nullopt;
        // Copied because the view points into bytes that xsettings_theme frees after the parse.
        if (*name == "Net/ThemeName") theme.theme_name = std::string(*value);
        break;
      }
      case kColour:
        if (!read.skip(8)) return std::nullopt;
        break;
      default:
        // An unknown type has no known length, so the next setting cannot be found.
        return std::nullopt;
    }
  }
  return theme;
}

std::optional<XSettingsTheme> xsettings_theme() {
  XConnection x;
  if (!x.ok()) return std::nullopt;
  const ::Window owner =
      XGetSelectionOwner(x.get(), x.atom(fmt::format("_XSETTINGS_S{}", x.screen()).c_str()));
  if (owner == 0) return std::nullopt;
  const Atom settings = x.atom("_XSETTINGS_SETTINGS");
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* bytes = nullptr;
  const int status = XGetWindowProperty(x.get(), owner, settings, 0, 1 << 20, False, settings,
                                        &type, &format, &count, &after, &bytes);
  std::optional<XSettingsTheme> theme;
  // Format 8 makes count a number of bytes, as the span needs; a missing property has format 0.
  if (!x.sync_failed() && status == Success && bytes != nullptr && format == 8) {
    theme = parse_xsettings(std::span<const std::uint8_t>(bytes, count));
  }
  if (bytes != nullptr) XFree(bytes);
  return theme;
}

}  // namespace skydrift::linux_facts
