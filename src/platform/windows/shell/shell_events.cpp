#include "platform/windows/shell/shell_events.hpp"

#include <windows.h>

#include <utility>

#include "platform/shell.hpp"
#include "platform/windows/common/error_text.hpp"

namespace skydrift::win_shell {

namespace {

// The hook procedure carries no context: the one watch lives here, touched on the main
// thread only (out-of-context hooks call back on the thread that set them).
struct Watch {
  HWINEVENTHOOK hook = nullptr;
  std::function<void(std::uint32_t)> handler;
};
Watch& watch() {
  static Watch the_watch;
  return the_watch;
}

// Wine 8 delivers this process's own events despite WINEVENT_SKIPOWNPROCESS (measured): the
// window's process tells them apart.
bool from_this_process(HWND window) {
  if (window == nullptr) return false;
  DWORD pid = 0;
  ::GetWindowThreadProcessId(window, &pid);
  return pid == ::GetCurrentProcessId();
}

void CALLBACK on_event(HWINEVENTHOOK, DWORD event, HWND window, LONG, LONG, DWORD, DWORD) {
  if (from_this_process(window)) return;
  // A copy: the handler may stop the watch.
  auto handler = watch().handler;
  if (handler) handler(event);
}

}  // namespace

std::expected<void, std::string> start_shell_events(std::function<void(std::uint32_t)> handler) {
  Watch& current = watch();
  current.handler = std::move(handler);
  if (current.hook != nullptr) return {};
  current.hook = ::SetWinEventHook(kShellEventForeground, kShellEventCaptureEnd, nullptr, on_event,
                                   0, 0, WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
  if (current.hook == nullptr) {
    current.handler = nullptr;
    return std::unexpected(win::last_error_text("SetWinEventHook"));
  }
  return {};
}

void stop_shell_events() {
  Watch& current = watch();
  if (current.hook != nullptr) ::UnhookWinEvent(current.hook);
  current.hook = nullptr;
  current.handler = nullptr;
}

}  // namespace skydrift::win_shell
