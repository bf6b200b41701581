// The hand-over parser on any bytes, and the encoder on any pieces: what the parser takes
// encodes back to the same bytes, and an encoded message parses back to its pieces.
#include "main/handover.hpp"

#include "fuzz_input.hpp"
#include "main/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto parsed = skydrift::parse_handover(bytes)) {
    FUZZ_CHECK(skydrift::encode_handover(parsed->cwd, parsed->args) == bytes);
  } else {
    FUZZ_CHECK(bytes.empty() || !skydrift::is_utf8(bytes) ||
               bytes.size() > skydrift::kMaxHandoverBytes);
  }

  // The same bytes as pieces: a folder without zero bytes, then arguments.
  skydrift::fuzz::Input input(data, size);
  std::string cwd = input.piece();
  std::erase(cwd, '\0');
  std::vector<std::string> args;
  while (!input.empty()) {
    std::string arg = input.piece();
    std::erase(arg, '\0');
    args.push_back(std::move(arg));
  }
  const std::string message = skydrift::encode_handover(cwd, args);
  auto back = skydrift::parse_handover(message);
  if (message.empty() || !skydrift::is_utf8(message)) {
    FUZZ_CHECK(!back.has_value());
  } else {
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(back->cwd == cwd);
    FUZZ_CHECK(back->args == args);
  }
  return 0;
}
