// WindowsSystemFacts: the SystemFacts port on Windows, composed of one small provider per
// system source (theme, version, away, window_ops, mouse_hook, screenshot, processes,
// shell_facts). NativeWindow values are HWNDs. Start-up makes one with make_windows_system_facts().
#pragma once

#include <memory>

#include "platform/system_facts.hpp"

namespace skydrift {

class WindowsSystemFacts final : public SystemFacts {
 public:
  std::expected<std::uint32_t, std::string> notification_state() override;
  bool apps_theme_dark() override;
  bool taskbar_theme_light() override;
  std::uint32_t windows_build() override;
  std::string windows_version_text() override;
  std::vector<AwayFact> away_facts() override;
  bool screensaver_running() override;

  std::optional<Rect> window_rect(NativeWindow window) override;
  std::optional<Rect> client_rect_on_screen(NativeWindow window) override;
  std::expected<void, std::string> set_client_rect(NativeWindow window, Rect rect) override;
  bool bring_to_front(NativeWindow window, std::uint32_t user_time) override;
  void make_tool_window(NativeWindow window) override;
  std::optional<Rect> tray_area_rect() override;
  std::uint32_t ex_style(NativeWindow window) override;
  bool taskbar_above(NativeWindow window) override;
  bool put_back_over_taskbar(NativeWindow window) override;
  void install_mouse_hook(std::function<void(Point)> callback) override;
  void remove_mouse_hook() override;
  std::expected<Screenshot, std::string> screenshot(Rect rect) override;

  std::vector<std::uint32_t> app_process_set() override;
  CpuSample cpu_sample() override;
  MemorySample memory_sample() override;
  std::expected<void, std::string> open_with_shell(const std::string& path_or_url) override;

  std::optional<std::string> settings_folder() override;
  std::optional<std::string> desktop_folder() override;
  std::string temp_folder() override;
  std::uint32_t processor_count() override;
};

std::unique_ptr<SystemFacts> make_windows_system_facts();

}  // namespace skydrift
