#include "platform/windows/events/windows_event_source.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <wtsapi32.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/windows/common/error_text.hpp"
#include "platform/windows/common/handles.hpp"
#include "platform/windows/common/thread_name.hpp"
#include "platform/windows/events/decode.hpp"
#include "skydrift/schedule/system.hpp"

namespace skydrift::win_events {

namespace {

constexpr auto kAnswerWait = std::chrono::seconds(5);
using Answer = std::expected<void, std::string>;

// The hooks' procedure has no context of its own: it runs on the events thread (out of
// context, from that thread's loop), whose handler this is.
thread_local const SystemEventHandler* thread_handler = nullptr;

void deliver(std::optional<SystemEvent> event) {
  if (event && thread_handler != nullptr && *thread_handler) (*thread_handler)(*event);
}

LRESULT CALLBACK events_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The C library keeps the zone it read first: the schedule's local times need the new one.
  if (message == WM_TIMECHANGE) schedule::reread_time_zone();
  const Decoded decoded = decode_message(message, wparam, lparam);
  deliver(decoded.event);
  if (decoded.result) return *decoded.result;
  return ::DefWindowProcW(window, message, wparam, lparam);
}

void CALLBACK hook_procedure(HWINEVENTHOOK, DWORD event, HWND, LONG, LONG, DWORD, DWORD) {
  deliver(decode_win_event(event));
}

class WindowsEventSource final : public EventSource {
 public:
  explicit WindowsEventSource(Registrations registrations)
      : registrations_(std::move(registrations)) {}

  ~WindowsEventSource() override {
    if (!thread_.joinable()) return;
    const DWORD id = thread_id_.load();
    if (id != 0) ::PostThreadMessageW(id, WM_QUIT, 0, 0);
    thread_.join();
  }

  Answer start(SystemEventHandler handler) override {
    if (started_.exchange(true)) return {};
    std::promise<Answer> promise;
    auto answer = promise.get_future();
    try {
      thread_ = std::thread(&WindowsEventSource::run, this, std::move(handler), std::move(promise));
    } catch (const std::system_error& error) {
      return std::unexpected(fmt::format("the events thread: {}", error.code().message()));
    }
    if (answer.wait_for(kAnswerWait) != std::future_status::ready) {
      return std::unexpected(std::string("the events thread did not answer"));
    }
    return answer.get();
  }

 private:
  void run(SystemEventHandler handler, std::promise<Answer> promise) {
    win::name_this_thread("skydrift-events");
    // Set before the window exists: whatever reaches it is delivered.
    thread_handler = &handler;
    // A message queue before the id is published, so that the quit of the destructor lands.
    MSG message;
    ::PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    thread_id_.store(::GetCurrentThreadId());

    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = events_procedure;
    window_class.hInstance = instance;
    window_class.lpszClassName = kEventsClass;
    // A class left by an earlier watcher of this process (tests) is the same class.
    if (::RegisterClassExW(&window_class) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
      promise.set_value(std::unexpected(win::last_error_text("the events window")));
      return;
    }
    win::UniqueHwnd window(::CreateWindowExW(WS_EX_TOOLWINDOW, kEventsClass, kEventsTitle, WS_POPUP,
                                             0, 0, 0, 0, nullptr, nullptr, instance, nullptr));
    if (!window) {
      promise.set_value(std::unexpected(win::last_error_text("the events window")));
      return;
    }

    std::vector<std::string> notes;
    const bool session_ok =
        registrations_.session
            ? registrations_.session(window.get())
            : ::WTSRegisterSessionNotification(window.get(), NOTIFY_FOR_THIS_SESSION) != FALSE;
    if (!session_ok) {
      notes.push_back(win::last_error_text("session notices"));
    }
    HPOWERNOTIFY display = nullptr;
    bool display_ok = false;
    if (registrations_.display) {
      display_ok = registrations_.display(window.get());
    } else {
      display = ::RegisterPowerSettingNotification(window.get(), &kConsoleDisplayState,
                                                   DEVICE_NOTIFY_WINDOW_HANDLE);
      display_ok = display != nullptr;
    }
    if (!display_ok) notes.push_back(win::last_error_text("display notices"));
    std::vector<HWINEVENTHOOK> hooks;
    for (DWORD event : {DWORD{EVENT_SYSTEM_FOREGROUND}, DWORD{EVENT_SYSTEM_DESKTOPSWITCH}}) {
      HWINEVENTHOOK hook = registrations_.hook
                               ? registrations_.hook(event, hook_procedure)
                               : ::SetWinEventHook(event, event, nullptr, hook_procedure, 0, 0,
                                                   WINEVENT_OUTOFCONTEXT);
      if (hook == nullptr) {
        notes.push_back(fmt::format("event hook 0x{:04X} failed", event));
      } else {
        hooks.push_back(hook);
      }
    }

    if (notes.empty()) {
      promise.set_value({});
    } else {
      promise.set_value(std::unexpected(fmt::format("{}", fmt::join(notes, "; "))));
    }

    for (;;) {
      const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
      if (got == 0 || got == -1) break;
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    // Only a test's watcher gets here: the app's runs until the process ends.
    thread_handler = nullptr;
    for (HWINEVENTHOOK hook : hooks) ::UnhookWinEvent(hook);
    if (display != nullptr) ::UnregisterPowerSettingNotification(display);
    ::WTSUnRegisterSessionNotification(window.get());
  }

  Registrations registrations_;
  std::atomic<bool> started_{false};
  std::atomic<DWORD> thread_id_{0};
  std::thread thread_;
};

}  // namespace

std::unique_ptr<EventSource> make_windows_event_source(Registrations registrations) {
  return std::make_unique<WindowsEventSource>(std::move(registrations));
}

}  // namespace skydrift::win_events
