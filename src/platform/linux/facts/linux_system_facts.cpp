/*
 * Implements the SystemFacts interface for Linux by passing each question to the free functions in
 * linux_facts, adding only small choices such as what an unknown theme means. The methods here use
 * no member fields; what must last between calls, such as the installed mouse hook, is held by
 * those functions for the whole process. Some method names speak of Windows, a taskbar or a shell,
 * but the answers come from the Linux desktop.
 */
#include "platform/linux/facts/linux_system_facts.hpp"

#include "platform/linux/facts/away.hpp"
#include "platform/linux/facts/ex_style.hpp"
#include "platform/linux/facts/folders.hpp"
#include "platform/linux/facts/launcher.hpp"
#include "platform/linux/facts/mouse_hook.hpp"
#include "platform/linux/facts/notifications.hpp"
#include "platform/linux/facts/os_release.hpp"
#include "platform/linux/facts/processes.hpp"
#include "platform/linux/facts/screenshot.hpp"
#include "platform/linux/facts/theme.hpp"
#include "platform/linux/facts/x11_windows.hpp"

namespace skydrift {

namespace facts = linux_facts;

std::expected<std::uint32_t, std::string> LinuxSystemFacts::notification_state() {
  return facts::notification_state();
}

// Unknown counts as light apps and a dark taskbar, as when the theme values cannot be read. The
// taskbar is light only when the desktop says it prefers light: a light theme's name alone
// would put the black icon on what is often a dark panel.
bool LinuxSystemFacts::apps_theme_dark() {
  return facts::colour_scheme() == facts::ColourScheme::Dark;
}

// Unlike apps_theme_dark, which turns Unknown into false, this reports it as an error, so a caller
// can tell a light scheme from no answer.
std::expected<bool, std::string> LinuxSystemFacts::apps_theme() {
  const auto scheme = facts::colour_scheme();
  if (scheme == facts::ColourScheme::Unknown)
    return std::unexpected(
        std::string("neither the settings portal nor GTK's settings name a colour scheme"));
  return scheme == facts::ColourScheme::Dark;
}

bool LinuxSystemFacts::taskbar_theme_light() {
  return facts::prefers_light();
}

// There is no Windows build to read here.
std::uint32_t LinuxSystemFacts::windows_build() {
  return 0;
}

// Desktop panels on Linux float clear of the dock.
PanelGap LinuxSystemFacts::panel_gap() {
  return {12, "Linux"};
}

std::string LinuxSystemFacts::windows_version_text() {
  return facts::version_text();
}

std::vector<AwayFact> LinuxSystemFacts::away_facts() {
  return facts::away_facts();
}

bool LinuxSystemFacts::screensaver_running() {
  return facts::screensaver_running();
}

std::optional<Rect> LinuxSystemFacts::window_rect(NativeWindow window) {
  return facts::window_rect(window);
}

std::optional<Rect> LinuxSystemFacts::client_rect_on_screen(NativeWindow window) {
  return facts::client_rect_on_screen(window);
}

std::expected<void, std::string> LinuxSystemFacts::set_client_rect(NativeWindow window, Rect rect) {
  return facts::set_client_rect(window, rect);
}

bool LinuxSystemFacts::bring_to_front(NativeWindow window, std::uint32_t user_time) {
  return facts::bring_to_front(window, user_time);
}

void LinuxSystemFacts::make_tool_window(NativeWindow window) {
  facts::make_tool_window(window);
}

std::optional<Rect> LinuxSystemFacts::tray_area_rect() {
  return facts::tray_area_rect();
}

// The result always holds a text: a missing display or a missing manager is put into words, not
// returned as an empty optional.
std::optional<std::string> LinuxSystemFacts::compositor() {
  return facts::compositor_text(facts::compositor_owner());
}

// A result of 0 can mean a plain window, a window that is gone or no display.
std::uint32_t LinuxSystemFacts::ex_style(NativeWindow window) {
  return facts::ex_style(window);
}

bool LinuxSystemFacts::taskbar_above(NativeWindow window) {
  return facts::taskbar_above(window);
}

bool LinuxSystemFacts::put_back_over_taskbar(NativeWindow window) {
  return facts::put_back_over_taskbar(window);
}

// Only the first callback given in the process is kept; a later install, even after a removal,
// starts the hook again with that first one.
void LinuxSystemFacts::install_mouse_hook(std::function<void(Point)> callback) {
  facts::install_mouse_hook(std::move(callback));
}

// Waits for the hook's thread to end. Presses already queued find their hook no longer installed
// and are dropped.
void LinuxSystemFacts::remove_mouse_hook() {
  facts::remove_mouse_hook();
}

std::expected<Screenshot, std::string> LinuxSystemFacts::screenshot(Rect rect) {
  return facts::screenshot(rect);
}

std::vector<std::uint32_t> LinuxSystemFacts::app_process_set() {
  return facts::app_process_set();
}

// The process time sums the processes alive at this moment, so it can fall between two samples
// when a helper exits.
CpuSample LinuxSystemFacts::cpu_sample() {
  return facts::cpu_sample();
}

// A process whose memory file cannot be read or parsed is left out of both the sums and the
// process count.
MemorySample LinuxSystemFacts::memory_sample() {
  return facts::memory_sample();
}

std::expected<void, std::string> LinuxSystemFacts::open_with_shell(const std::string& path_or_url) {
  return facts::open_with_default_handler(path_or_url);
}

std::optional<std::string> LinuxSystemFacts::settings_folder() {
  return facts::settings_folder();
}

std::optional<std::string> LinuxSystemFacts::desktop_folder() {
  return facts::desktop_folder();
}

std::string LinuxSystemFacts::temp_folder() {
  return facts::temp_folder();
}

std::uint32_t LinuxSystemFacts::processor_count() {
  return facts::processor_count();
}

std::unique_ptr<SystemFacts> make_linux_system_facts() {
  return std::make_unique<LinuxSystemFacts>();
}

}  // namespace skydrift
