// The hand-over parser on any bytes, and the encoder on any pieces: what the parser takes
// encodes back to the same bytes once made UTF-8, and an encoded message parses back to its
// pieces made UTF-8.
#include "main/handover.hpp"

#include "fuzz_input.hpp"
#include "main/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto parsed = skydrift::parse_handover(bytes)) {
    FUZZ_CHECK(skydrift::encode_handover(parsed->cwd, parsed->args) ==
               skydrift::to_valid_utf8(bytes));
  } else {
    FUZZ_CHECK(bytes.empty() || bytes.size() > skydrift::kMaxHandoverBytes);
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
  FUZZ_CHECK(skydrift::is_utf8(message));
  auto back = skydrift::parse_handover(message);
  if (message.empty()) {
    FUZZ_CHECK(!back.has_value());
  } else {
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(back->cwd == skydrift::to_valid_utf8(cwd));
    FUZZ_CHECK(back->args.size() == args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
      FUZZ_CHECK(back->args[i] == skydrift::to_valid_utf8(args[i]));
    }
  }
  return 0;
}
