#include "platform/windows/shell/web_bridge_codec.hpp"

#include <fmt/core.h>

#include <nlohmann/json.hpp>

#include "platform/web_assets/asset_names.hpp"

namespace skydrift::win {

namespace {

std::optional<std::uint64_t> id_of(const nlohmann::json& message) {
  if (!message.is_object()) return std::nullopt;
  auto found = message.find("id");
  if (found == message.end() || !found->is_number_unsigned()) return std::nullopt;
  return found->get<std::uint64_t>();
}

}  // namespace

std::string bridge_reply_json(std::uint64_t id,
                              const std::expected<std::string, std::string>& result) {
  nlohmann::json reply{{"id", id}};
  if (result) {
    reply["value"] = *result;
  } else {
    reply["error"] = result.error();
  }
  // Text that is not UTF-8 is replaced, never thrown over.
  return reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::expected<BridgeCall, BridgeRefusal> BridgeRouter::route(const void* sender,
                                                             std::string_view source_url,
                                                             std::string_view message_json) const {
  auto known = labels_.find(sender);
  if (known == labels_.end()) {
    return std::unexpected(BridgeRefusal{std::nullopt, "a message from an unknown webview"});
  }
  if (!web_assets::asset_name_under(source_url, app_url_)) {
    // Nothing is said to a page that is not the app's.
    return std::unexpected(
        BridgeRefusal{std::nullopt, fmt::format("a message from {}", source_url)});
  }
  const nlohmann::json message = nlohmann::json::parse(message_json, nullptr, false);
  const auto id = id_of(message);
  if (!id) return std::unexpected(BridgeRefusal{std::nullopt, "a message without an id"});
  const auto command = message.find("command");
  if (command == message.end() || !command->is_string()) {
    return std::unexpected(BridgeRefusal{id, "the bridge expects {command, args}"});
  }
  BridgeCall call;
  call.window_label = known->second;
  call.id = *id;
  call.command = command->get<std::string>();
  const auto bytes = message.find("bytes");
  call.bytes_payload = bytes != message.end() && bytes->is_boolean() && bytes->get<bool>();
  if (!call.bytes_payload) {
    const auto args = message.find("args");
    call.args_json = args != message.end() && args->is_string() ? args->get<std::string>() : "{}";
    if (call.args_json.empty()) call.args_json = "{}";
  }
  return call;
}

}  // namespace skydrift::win
