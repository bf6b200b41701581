// The argument conversion of every page command on any argument text: what it accepts holds
// exactly the declared keys, each of its declared type and nested no deeper than the limit.
#include "main/page_args.hpp"

#include <nlohmann/json.hpp>

#include "fuzz_input.hpp"
#include "main/json_depth.hpp"
#include "main/page_commands.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  skydrift::fuzz::Input input(data, size);
  const auto table = skydrift::page_command_table();
  const std::uint8_t which = input.byte();
  const auto& command = table[which % table.size()];
  const bool bytes_payload = (which & 0x80) != 0;

  auto converted = skydrift::convert_args(command.name, command.args, input.rest(), bytes_payload);
  if (!converted) {
    FUZZ_CHECK(!converted.error().empty());
    return 0;
  }
  FUZZ_CHECK(!bytes_payload || command.args.empty());
  FUZZ_CHECK(converted->is_object());
  FUZZ_CHECK(converted->size() == command.args.size());
  for (const auto& spec : command.args) {
    const auto member = converted->find(std::string(spec.key));
    FUZZ_CHECK(member != converted->end());
    FUZZ_CHECK(skydrift::check_arg(*member, spec.type).has_value());
    // Inside the argument object, the first level.
    FUZZ_CHECK(skydrift::fuzz::json_depth(*member) < skydrift::kJsonDepthLimit);
  }
  return 0;
}
