// SystemFacts: facts and native window operations asked of the desktop. Each operation is a
// plain function of its inputs and the system's state: nothing is cached, nothing throws, and a
// failure gives the operation's fallback (false, 0, none, the app alone) or an error text.
//
// Threads: every operation may be called from any thread (the show workers, the events thread,
// the tray refresh, the main thread): each opens its own X connection, reads files or makes a
// bus call, and keeps nothing between calls. The mouse hook's callback runs on the hook's own
// thread, not the main thread; hand its work on with Shell::run_on_main.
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
  std::uint32_t processes = 0;           // processes measured
  std::uint64_t system_busy_100ns = 0;   // kernel + user - idle, 0 if negative
  std::uint64_t system_total_100ns = 0;  // kernel + user
  double instant = 0;                    // monotonic seconds, taken when the sample starts
};

struct MemorySample {
  std::uint64_t private_bytes = 0;
  std::uint64_t working_set_bytes = 0;
  std::uint32_t processes = 0;  // processes measured
};

struct Screenshot {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bgrx;  // width * height * 4 bytes: B, G, R, ignored; rows top-down
};

// Extended-style bits of a window, as the self-test report names them.
inline constexpr std::uint32_t kExToolWindow = 0x80;
inline constexpr std::uint32_t kExNoActivate = 0x08000000;
inline constexpr std::uint32_t kExTopmost = 0x8;
inline constexpr std::uint32_t kExTransparent = 0x20;
inline constexpr std::uint32_t kExLayered = 0x80000;

using AwayFact = std::pair<std::string, bool>;  // ("lock" | "session" | "screensaver", holds)

// How far the panel floats from the work area's edges, in CSS pixels, and the rule's name for
// the placement line.
struct PanelGap {
  std::uint32_t css_px = 0;
  std::string rule;
};

// Windows 11 (build 22000 on) leaves 12 px; Windows 10 puts the panel against the taskbar.
inline PanelGap windows_panel_gap(std::uint32_t build) {
  if (build >= 22000) return {12, "Windows 11"};
  return {0, "Windows 10"};
}

class SystemFacts {
 public:
  virtual ~SystemFacts() = default;

  // The user notification state number (1..7 as the Windows states; the names are
  // notification_state_name in sys/notification.hpp), or why it cannot be asked.
  virtual std::expected<std::uint32_t, std::string> notification_state() = 0;
  virtual bool apps_theme_dark() = 0;  // false when unknown
  // The same, or why the apps' theme could not be read (then it counts as light).
  virtual std::expected<bool, std::string> apps_theme() { return apps_theme_dark(); }
  virtual bool taskbar_theme_light() = 0;     // false when unknown
  virtual std::uint32_t windows_build() = 0;  // 0 when there is none to read
  virtual std::string windows_version_text() = 0;
  virtual PanelGap panel_gap() { return windows_panel_gap(windows_build()); }
  virtual std::vector<AwayFact> away_facts() = 0;
  virtual bool screensaver_running() = 0;

  virtual std::optional<Rect> window_rect(NativeWindow window) = 0;  // with the frame
  virtual std::optional<Rect> client_rect_on_screen(NativeWindow window) = 0;
  virtual std::expected<void, std::string> set_client_rect(NativeWindow window, Rect rect) = 0;
  // Raises the window above the others and asks for the input focus, with the X time of the
  // user's action that asked (0 without one); whether the focus was granted. It may wait a
  // moment for the answer: keep it off the main thread.
  virtual bool bring_to_front(NativeWindow window, std::uint32_t user_time) = 0;
  virtual void make_tool_window(NativeWindow window) = 0;
  virtual std::optional<Rect> tray_area_rect() = 0;
  // The window's extended style as the report prints it: tool window 0x80, no-activate
  // 0x08000000, topmost 0x8, click-through 0x20, layered 0x80000; 0 for a window that is gone.
  virtual std::uint32_t ex_style(NativeWindow window) {
    (void)window;
    return 0;
  }
  // The compositing manager that blends windows with the desktop, as the transparency check
  // names it ("none: ..." when there is none); none where the platform does not say.
  virtual std::optional<std::string> compositor() { return std::nullopt; }
  virtual bool taskbar_above(NativeWindow window) = 0;
  virtual bool put_back_over_taskbar(NativeWindow window) = 0;  // whether it was above
  // The callback is set once for the process (later calls keep the first) and receives the
  // screen point of every left, right or middle button press. It runs on the thread that
  // installed the hook, from that thread's event loop (the main thread for the app), never on
  // a thread of the hook's own. Installing or removing twice is harmless; after removal no
  // press is delivered.
  virtual void install_mouse_hook(std::function<void(Point)> callback) = 0;
  virtual void remove_mouse_hook() = 0;
  virtual std::expected<Screenshot, std::string> screenshot(Rect rect) = 0;

  // The app's own id first, then its web engine's processes descending from it.
  virtual std::vector<std::uint32_t> app_process_set() = 0;
  virtual CpuSample cpu_sample() = 0;
  virtual MemorySample memory_sample() = 0;
  // Opens a URL or a document with the desktop's default handler; callers may drop the error.
  virtual std::expected<void, std::string> open_with_shell(const std::string& path_or_url) = 0;

  virtual std::optional<std::string> settings_folder() = 0;  // the per-user config folder
  virtual std::optional<std::string> desktop_folder() = 0;
  virtual std::string temp_folder() = 0;
  virtual std::uint32_t processor_count() = 0;  // at least 1
};

}  // namespace skydrift
