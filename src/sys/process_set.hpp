// The app's process set: its own process and the web engine's processes descending from it,
// from a snapshot of (process id, parent id, executable name) rows.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace skydrift {

struct ProcessRow {
  std::uint32_t pid = 0;
  std::uint32_t parent = 0;
  std::string name;  // the executable's file name
};

// The web engine's process name on Windows (WebView2).
inline constexpr std::string_view kWebView2ProcessName = "msedgewebview2.exe";

// WebKitGTK's helper processes (WebKitWebProcess, WebKitNetworkProcess, WebKitGPUProcess).
bool is_webkit_process_name(std::string_view name);

// The set starts with `self`; then every row whose name `kept` accepts and whose parent is in
// the set joins it, until no more join. Each id once, in the order they joined; a process
// only reaches the set through kept ancestors.
std::vector<std::uint32_t> process_set_closure(
    std::uint32_t self, std::span<const ProcessRow> rows,
    const std::function<bool(std::string_view name)>& kept);

}  // namespace skydrift
