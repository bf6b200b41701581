// The page bridge's argument conversion: each named argument of a command is checked against
// the type its handler declares, in the table's order; the first failure is the rejection.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

namespace skydrift {

enum class ArgType { u64, u32, f64, string, strings, any };

struct ArgSpec {
  std::string_view key;
  ArgType type;
};

// The converted arguments as an object holding exactly the declared keys, or the rejection
// text. `args_json` is the argument object as the page sent it; `bytes_payload` says the page
// sent raw bytes instead.
std::expected<nlohmann::json, std::string> convert_args(std::string_view command,
                                                        std::span<const ArgSpec> specs,
                                                        std::string_view args_json,
                                                        bool bytes_payload);

// Why one value does not fit a type ("invalid value: integer `-1`, expected u64"), or nothing.
std::expected<void, std::string> check_arg(const nlohmann::json& value, ArgType type);

}  // namespace skydrift
