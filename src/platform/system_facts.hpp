// SystemFacts: facts and native window operations asked of the desktop.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/types.hpp"

namespace skydrift {

struct CpuSample {
  std::uint64_t process_time_100ns = 0;  // kernel + user of the process set
  std::uint32_t processes = 0;
  std::uint64_t system_busy_100ns = 0;
  std::uint64_t system_total_100ns = 0;
  double instant = 0;  // monotonic seconds
};

struct MemorySample {
  std::uint64_t private_bytes = 0;
  std::uint64_t working_set_bytes = 0;
  std::uint32_t processes = 0;
};

struct Screenshot {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bgrx;  // B, G, R, x; rows top-down
};

using AwayFact = std::pair<std::string, bool>;  // ("lock" | "session" | "screensaver", holds)

class SystemFacts {
 public:
  virtual ~SystemFacts() = default;

  virtual std::uint32_t notification_state() = 0;
  virtual bool apps_theme_dark() = 0;
  virtual bool taskbar_theme_light() = 0;
  virtual std::string version_text() = 0;
  virtual std::vector<AwayFact> away_facts() = 0;
  virtual bool screensaver_running() = 0;

  virtual std::optional<Rect> window_rect(NativeWindow window) = 0;
  virtual std::optional<Rect> client_rect_on_screen(NativeWindow window) = 0;
  virtual std::expected<void, std::string> set_client_rect(NativeWindow window, Rect rect) = 0;
  virtual bool bring_to_front(NativeWindow window) = 0;
  virtual void make_tool_window(NativeWindow window) = 0;
  virtual std::optional<Rect> tray_area_rect() = 0;
  virtual bool taskbar_above(NativeWindow window) = 0;
  virtual bool put_back_over_taskbar(NativeWindow window) = 0;
  virtual void install_mouse_hook(std::function<void(Point)> callback) = 0;
  virtual void remove_mouse_hook() = 0;
  virtual std::expected<Screenshot, std::string> screenshot(Rect rect) = 0;

  virtual std::vector<std::uint32_t> app_process_set() = 0;
  virtual CpuSample cpu_sample() = 0;
  virtual MemorySample memory_sample() = 0;
  virtual void open_with_shell(const std::string& path_or_url) = 0;

  virtual std::optional<std::string> settings_folder() = 0;  // the per-user config folder
  virtual std::optional<std::string> desktop_folder() = 0;
  virtual std::string temp_folder() = 0;
  virtual std::uint32_t processor_count() = 0;
};

}  // namespace skydrift
