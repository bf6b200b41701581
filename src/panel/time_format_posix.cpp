// The locale's time format from nl_langinfo(T_FMT), its seconds taken out, through strftime.
#include <langinfo.h>

#include <string_view>

#include "panel/time_format.hpp"

namespace skydrift {
namespace {

// The locale's time format without its seconds.
std::string hour_minute_format() {
  std::string format = nl_langinfo(T_FMT);
  auto replace = [&format](std::string_view from, std::string_view to) {
    for (auto at = format.find(from); at != std::string::npos; at = format.find(from, at)) {
      format.replace(at, from.size(), to);
      at += to.size();
    }
  };
  replace("%r", "%I:%M:%S %p");
  replace("%T", "%H:%M:%S");
  replace(":%S", "");
  replace(".%S", "");
  replace("%S", "");
  return format;
}

}  // namespace

std::string hour_minute_text(const std::tm& local) {
  char text[64] = {};
  const std::string format = hour_minute_format();
  // The format is the locale's own, not the caller's.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const std::size_t written =
      format.empty() ? 0 : std::strftime(text, sizeof text, format.c_str(), &local);
#pragma GCC diagnostic pop
  return std::string(text, written);
}

}  // namespace skydrift
