// The page bridge's messages over WebView2's web messages, without WebView2: the script that
// gives every page window.__skydriftBridge.invoke(command, args), the call a page message
// carries ({id, command, args, bytes}), the reply posted back ({id, value} or {id, error}),
// and the routing of each message to the window that sent it.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace skydrift::win {

// Added to every page at document creation, before the page's own scripts.
std::string_view web_bridge_script();

struct BridgeCall {
  std::string window_label;
  std::uint64_t id = 0;
  std::string command;
  std::string args_json;  // "{}" when the page gave none; empty for bytes
  bool bytes_payload = false;
};

// A message that is not a call. With an id the page waits for it: reply with the text.
struct BridgeRefusal {
  std::optional<std::uint64_t> id;
  std::string text;
};

// The reply for call `id`: the JSON text resolves the page's promise, an error rejects it.
std::string bridge_reply_json(std::uint64_t id,
                              const std::expected<std::string, std::string>& result);

// Which window each webview is: a message is taken only from a known webview showing a page of
// the app, and carries that webview's label whatever the message says.
class BridgeRouter {
 public:
  explicit BridgeRouter(std::string app_url) : app_url_(std::move(app_url)) {}

  void add(const void* sender, std::string label) { labels_[sender] = std::move(label); }
  void remove(const void* sender) { labels_.erase(sender); }

  std::expected<BridgeCall, BridgeRefusal> route(const void* sender, std::string_view source_url,
                                                 std::string_view message_json) const;

 private:
  std::string app_url_;
  std::map<const void*, std::string> labels_;
};

}  // namespace skydrift::win
