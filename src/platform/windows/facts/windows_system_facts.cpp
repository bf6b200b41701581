#include "platform/windows/facts/windows_system_facts.hpp"

#include "platform/windows/facts/away.hpp"
#include "platform/windows/facts/mouse_hook.hpp"
#include "platform/windows/facts/processes.hpp"
#include "platform/windows/facts/screenshot.hpp"
#include "platform/windows/facts/shell_facts.hpp"
#include "platform/windows/facts/theme.hpp"
#include "platform/windows/facts/version.hpp"
#include "platform/windows/facts/window_ops.hpp"

namespace skydrift {

namespace facts = windows_facts;

std::expected<std::uint32_t, std::string> WindowsSystemFacts::notification_state() {
  return facts::notification_state();
}

bool WindowsSystemFacts::apps_theme_dark() {
  return facts::apps_theme_dark();
}

bool WindowsSystemFacts::taskbar_theme_light() {
  return facts::taskbar_theme_light();
}

std::uint32_t WindowsSystemFacts::windows_build() {
  return facts::windows_build();
}

std::string WindowsSystemFacts::windows_version_text() {
  return facts::windows_version_text();
}

std::vector<AwayFact> WindowsSystemFacts::away_facts() {
  return facts::away_facts();
}

bool WindowsSystemFacts::screensaver_running() {
  return facts::screensaver_running();
}

std::optional<Rect> WindowsSystemFacts::window_rect(NativeWindow window) {
  return facts::window_rect(window);
}

std::optional<Rect> WindowsSystemFacts::client_rect_on_screen(NativeWindow window) {
  return facts::client_rect_on_screen(window);
}

std::expected<void, std::string> WindowsSystemFacts::set_client_rect(NativeWindow window,
                                                                     Rect rect) {
  return facts::set_client_rect(window, rect);
}

// Windows has no user time to pass on: SetForegroundWindow's own rules decide.
bool WindowsSystemFacts::bring_to_front(NativeWindow window, std::uint32_t user_time) {
  (void)user_time;
  return facts::bring_to_front(window);
}

void WindowsSystemFacts::make_tool_window(NativeWindow window) {
  facts::make_tool_window(window);
}

std::optional<Rect> WindowsSystemFacts::tray_area_rect() {
  return facts::tray_area_rect();
}

std::uint32_t WindowsSystemFacts::ex_style(NativeWindow window) {
  return facts::ex_style(window);
}

bool WindowsSystemFacts::taskbar_above(NativeWindow window) {
  return facts::taskbar_above(window);
}

bool WindowsSystemFacts::put_back_over_taskbar(NativeWindow window) {
  return facts::put_back_over_taskbar(window);
}

void WindowsSystemFacts::install_mouse_hook(std::function<void(Point)> callback) {
  facts::install_mouse_hook(std::move(callback));
}

void WindowsSystemFacts::remove_mouse_hook() {
  facts::remove_mouse_hook();
}

std::expected<Screenshot, std::string> WindowsSystemFacts::screenshot(Rect rect) {
  return facts::screenshot(rect);
}

std::vector<std::uint32_t> WindowsSystemFacts::app_process_set() {
  return facts::app_process_set();
}

CpuSample WindowsSystemFacts::cpu_sample() {
  return facts::cpu_sample();
}

MemorySample WindowsSystemFacts::memory_sample() {
  return facts::memory_sample();
}

std::expected<void, std::string> WindowsSystemFacts::open_with_shell(
    const std::string& path_or_url) {
  return facts::open_with_shell(path_or_url);
}

std::optional<std::string> WindowsSystemFacts::settings_folder() {
  return facts::settings_folder();
}

std::optional<std::string> WindowsSystemFacts::desktop_folder() {
  return facts::desktop_folder();
}

std::string WindowsSystemFacts::temp_folder() {
  return facts::temp_folder();
}

std::uint32_t WindowsSystemFacts::processor_count() {
  return facts::processor_count();
}

std::unique_ptr<SystemFacts> make_windows_system_facts() {
  return std::make_unique<WindowsSystemFacts>();
}

}  // namespace skydrift
