/*
 * Turns the JSON arguments of a page command into an object holding just the members its specs
 * declare, or into an error text for the page. convert_args filters while parsing, through a
 * callback that drops undeclared members and cuts off values nested too deep. It then goes through
 * the specs in order, and the first member that is missing, too deep or refused by check_arg
 * decides the error.
 */
#include "main/page_args.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "main/json_depth.hpp"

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

// For a value of the wrong kind; invalid_value below is for an integer that is out of range.
std::unexpected<std::string> invalid_type(const Json& value, ArgType type) {
  return std::unexpected(
      fmt::format("invalid type: {}, expected {}", found(value), expected_name(type)));
}

std::unexpected<std::string> invalid_value(const Json& value, ArgType type) {
  return std::unexpected(
      fmt::format("invalid value: {}, expected {}", found(value), expected_name(type)));
}

}  // namespace

// Nothing is converted between kinds: an f64 takes integers as well, but a u64 or u32 refuses 1.0,
// which parses as floating point.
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
        // The error names the element, not the list: ["a", 1] gives "invalid type: integer `1`,
        // expected a string".
        if (!element.is_string()) return invalid_type(element, ArgType::string);
      }
      return {};
    case ArgType::u64:
    case ArgType::u32:
      if (value.is_number_unsigned()) {
        // The largest u32 is 4294967295; 4294967296 is the right kind but refused as an invalid
        // value.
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
  // A command that declares no arguments accepts whatever was sent, a bytes payload or broken JSON
  // included, because nothing is parsed.
  if (specs.empty()) return converted;
  if (bytes_payload) {
    return std::unexpected(
        fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                    command, specs.front().key));
  }
  // Only the declared members are built, and none deeper than the limit: the parser itself
  // keeps its own stack, but copying, comparing and writing a value recurse.
  std::string member;  // the top-level key being read
  std::vector<std::string> too_deep;
  const auto keep = [&](int depth, Json::parse_event_t event, Json& parsed) {
    // The parser gives depth 0 for the outermost object, which is level 1. A container at depth
    // 127 is level 128 and still kept; one at depth 128 is cut off.
    const auto level = static_cast<std::size_t>(depth) + 1;
    switch (event) {
      case Json::parse_event_t::key:
        // Only keys directly in the argument object are matched against the specs; deeper ones
        // belong to a member already judged, and `member` must keep naming that one.
        if (depth != 1) return true;
        member = parsed.get<std::string>();
        return std::ranges::any_of(specs, [&](const ArgSpec& spec) { return spec.key == member; });
      case Json::parse_event_t::array_start:
        if (depth == 0) return false;  // not an object: every key is missing
        [[fallthrough]];
      case Json::parse_event_t::object_start:
        if (level <= kJsonDepthLimit) return true;
        // One member can pass the limit in several places, so its name is noted once.
        if (std::ranges::find(too_deep, member) == too_deep.end()) too_deep.push_back(member);
        return false;
      default:
        return true;
    }
  };
  // With exceptions off, text that is not JSON gives a discarded value, which the next line treats
  // like any other non-object.
  Json args = Json::parse(args_json, keep, false);
  if (!args.is_object()) args = Json::object();  // not an object: every key is missing
  for (const ArgSpec& spec : specs) {
    const auto it = args.find(spec.key);
    if (it == args.end())
      return std::unexpected(fmt::format("command {} missing required key {}", command, spec.key));
    // Only the part past the limit was cut off, so the member is still found above. This test has
    // to come before check_arg, or the shortened value would pass as `any`.
    if (std::ranges::find(too_deep, spec.key) != too_deep.end())
      return std::unexpected(fmt::format("invalid args `{}` for command `{}`: {}", spec.key,
                                         command, too_deep_text()));
    if (auto fits = check_arg(*it, spec.type); !fits)
      return std::unexpected(
          fmt::format("invalid args `{}` for command `{}`: {}", spec.key, command, fits.error()));
    converted[std::string(spec.key)] = *it;
  }
  return converted;
}

}  // namespace skydrift
