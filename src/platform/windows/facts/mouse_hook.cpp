#include "platform/windows/facts/mouse_hook.hpp"

#include <windows.h>

#include <atomic>
#include <mutex>

namespace skydrift::windows_facts {

namespace {

std::atomic<HHOOK> g_hook{nullptr};
std::once_flag g_callback_once;
std::function<void(Point)> g_callback;  // written once, under g_callback_once

LRESULT CALLBACK hook_procedure(int code, WPARAM message, LPARAM data) {
  if (code == HC_ACTION &&
      (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN)) {
    const auto* event = reinterpret_cast<const MSLLHOOKSTRUCT*>(data);
    if (g_callback) g_callback(Point{event->pt.x, event->pt.y});
  }
  return CallNextHookEx(nullptr, code, message, data);
}

}  // namespace

void install_mouse_hook(std::function<void(Point)> callback) {
  std::call_once(g_callback_once, [&] { g_callback = std::move(callback); });
  if (g_hook.load() != nullptr) return;
  HHOOK hook = SetWindowsHookExW(WH_MOUSE_LL, hook_procedure, GetModuleHandleW(nullptr), 0);
  if (!hook) return;
  HHOOK empty = nullptr;
  // Another thread won the slot meanwhile: one hook is enough.
  if (!g_hook.compare_exchange_strong(empty, hook)) UnhookWindowsHookEx(hook);
}

void remove_mouse_hook() {
  if (HHOOK hook = g_hook.exchange(nullptr)) UnhookWindowsHookEx(hook);
}

}  // namespace skydrift::windows_facts
