// What every fuzz target shares: a check that stops the run with a message (so the fuzzer
// keeps the input), and a reader that cuts one input into several values.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace skydrift::fuzz {

[[noreturn]] inline void fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: broken: %s\n", file, line, what);
  std::abort();
}

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::skydrift::fuzz::fail(#condition, __FILE__, __LINE__))

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}

  std::uint8_t byte() {
    if (rest_.empty()) return 0;
    const auto value = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return value;
  }
  // A piece of at most 255 bytes, its length in the byte before it.
  std::string piece() {
    // The length byte is taken first: the order in which arguments are evaluated is the
    // compiler's choice.
    const std::size_t wanted = byte();
    const std::size_t length = std::min(wanted, rest_.size());
    std::string value(rest_.substr(0, length));
    rest_.remove_prefix(length);
    return value;
  }
  std::string_view rest() const { return rest_; }
  bool empty() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

}  // namespace skydrift::fuzz
