#include "main/page_args.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <limits>

namespace skydrift {

namespace {

using Json = nlohmann::json;

std::string_view expected_name(ArgType type) {
  switch (type) {
    case ArgType::u64:
      return "u64";
    case ArgType::u32:
      return "u32";
    case ArgType::f64:
      return "f64";
    case ArgType::string:
      return "a string";
    case ArgType::strings:
      return "a sequence of strings";
    case ArgType::any:
      return "any value";
  }
  return "?";
}

// The found value as the conversion error names it.
std::string found(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return fmt::format("boolean `{}`", value.get<bool>());
    case Json::value_t::number_unsigned:
    case Json::value_t::number_integer:
      return fmt::format("integer `{}`", value.dump());
    case Json::value_t::number_float:
      return fmt::format("floating point `{}`", value.dump());
    case Json::value_t::string:
      return fmt::format("string {}", value.dump());
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "bytes";
  }
}

std::unexpected<std::string> invalid_type(const Json& value, ArgType type) {
  return std::unexpected(
      fmt::format("invalid type: {}, expected {}", found(value), expected_name(type)));
}

std::unexpected<std::string> invalid_value(const Json& value, ArgType type) {
  return std::unexpected(
      fmt::format("invalid value: {}, expected {}", found(value), expected_name(type)));
}

}  // namespace

std::expected<void, std::string> check_arg(const Json& value, ArgType type) {
  switch (type) {
    case ArgType::any:
      return {};
    case ArgType::f64:
      if (value.is_number()) return {};
      return invalid_type(value, type);
    case ArgType::string:
      if (value.is_string()) return {};
      return invalid_type(value, type);
    case ArgType::strings:
      if (!value.is_array()) return invalid_type(value, type);
      for (const auto& element : value) {
        if (!element.is_string()) return invalid_type(element, ArgType::string);
      }
      return {};
    case ArgType::u64:
    case ArgType::u32:
      if (value.is_number_unsigned()) {
        if (type == ArgType::u32 &&
            value.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max())
          return invalid_value(value, type);
        return {};
      }
      if (value.is_number_integer()) return invalid_value(value, type);  // below 0
      return invalid_type(value, type);
  }
  return {};
}

std::expected<Json, std::string> convert_args(std::string_view command,
                                              std::span<const ArgSpec> specs,
                                              std::string_view args_json, bool bytes_payload) {
  Json converted = Json::object();
  if (specs.empty()) return converted;
  if (bytes_payload) {
    return std::unexpected(
        fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                    command, specs.front().key));
  }
  Json args = Json::parse(args_json, nullptr, false);
  if (!args.is_object()) args = Json::object();  // not an object: every key is missing
  for (const ArgSpec& spec : specs) {
    const auto it = args.find(spec.key);
    if (it == args.end())
      return std::unexpected(fmt::format("command {} missing required key {}", command, spec.key));
    if (auto fits = check_arg(*it, spec.type); !fits)
      return std::unexpected(
          fmt::format("invalid args `{}` for command `{}`: {}", spec.key, command, fits.error()));
    converted[std::string(spec.key)] = *it;
  }
  return converted;
}

}  // namespace skydrift
