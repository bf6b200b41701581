// The page bridge of one web window: the invoke(command, args) script put into every page at
// document start (window.__skydriftBridge.invoke), and the script-message handler with reply
// that turns each call into a PageCall for the shell.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/linux/shell/main_loop.hpp"
#include "platform/shell.hpp"

namespace skydrift::linux_shell {

// The script-message channel the bridge talks over.
inline constexpr const char* kBridgeChannel = "skydrift";

struct BridgeSink {
  std::string label;
  MainLoop* loop = nullptr;
  std::function<void(PageCall)> deliver;  // on the main thread
};

// Adds the bridge script and the handler to a window's content manager. The sink lives as
// long as the handler; remove_bridge with the returned id disconnects it.
gulong install_bridge(WebKitUserContentManager* content, std::shared_ptr<BridgeSink> sink);
void remove_bridge(WebKitUserContentManager* content, gulong handler);

// The source of the page-side script, for tests that read it.
const char* bridge_script();

}  // namespace skydrift::linux_shell
