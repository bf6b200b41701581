// Stand-ins for the parts that are not built yet. Each does nothing and says so in one app-log
// line, the first time it is used; the module that builds the real part replaces its own.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "main/app.hpp"
#include "platform/ports.hpp"

namespace skydrift {

// Appends `line` to the app log the first time it is called.
class SayOnce {
 public:
  explicit SayOnce(std::string line) : line_(std::move(line)) {}
  void operator()();

 private:
  std::string line_;
  std::once_flag once_;
};

// Every start is the only copy.
class StandinSingleInstance final : public SingleInstance {
 public:
  bool become_running_copy(const std::vector<std::string>& args,
                           std::function<void(std::vector<std::string>, std::string)>) override;

 private:
  SayOnce say_{"single instance: not built yet (every start runs)"};
};

class StandinLoginItem final : public LoginItem {
 public:
  std::expected<void, std::string> enable() override;
  std::expected<void, std::string> disable() override;
  std::expected<bool, std::string> is_enabled() override;

 private:
  SayOnce say_{"login item: not built yet"};
};

// No icon: builds succeed and show nothing.
class StandinTray final : public Tray {
 public:
  std::expected<void, std::string> build(TraySpec spec) override;
  void set_image(const TrayImage&) override {}
  std::optional<Rect> rect() const override { return std::nullopt; }
  double scale_factor() const override { return 1.0; }

 private:
  SayOnce say_{"tray: not built yet (no icon)"};
};

// Answers at once that nothing is watched; start-up logs "events: {}" with the reason.
class StandinEventSource final : public EventSource {
 public:
  std::expected<void, std::string> start(SystemEventHandler) override {
    return std::unexpected(std::string("the watcher is not built yet"));
  }
};

// The main loop's three operations come from the platform; windows are refused.
class StandinShell final : public Shell {
 public:
  struct Loop {
    std::function<void(std::function<void()>)> post;
    std::function<bool()> is_main_thread;
    std::function<void(int code)> exit;
  };
  explicit StandinShell(Loop loop) : loop_(std::move(loop)) {}

  void run_on_main(std::function<void()> work) override { loop_.post(std::move(work)); }
  bool is_main_thread() const override { return loop_.is_main_thread(); }
  std::expected<void, std::string> make_window(const WebWindowSpec& spec) override;
  bool has_window(std::string_view) const override { return false; }
  std::expected<NativeWindow, std::string> native_handle(std::string_view) const override;
  std::expected<void, std::string> set_click_through(std::string_view) override;
  std::expected<void, std::string> evaluate(std::string_view, std::string) override;
  bool hide(std::string_view) override { return false; }
  bool destroy(std::string_view) override { return false; }
  void on_focus_lost(std::function<void(std::string)>) override {}
  void on_page_call(std::function<void(PageCall)>) override {}
  std::vector<Monitor> monitors() const override { return {}; }
  std::optional<Monitor> primary_monitor() const override { return std::nullopt; }
  void exit(int code) override { loop_.exit(code); }

 private:
  Loop loop_;
  SayOnce say_{"window shell: not built yet (no windows)"};
};

// Answers every fact with its fallback; the settings folder is given.
class StandinSystemFacts final : public SystemFacts {
 public:
  explicit StandinSystemFacts(std::optional<std::string> settings_folder)
      : settings_folder_(std::move(settings_folder)) {}

  std::expected<std::uint32_t, std::string> notification_state() override;
  bool apps_theme_dark() override { return false; }
  bool taskbar_theme_light() override { return false; }
  std::uint32_t windows_build() override { return 0; }
  std::string windows_version_text() override { return "unknown"; }
  std::vector<AwayFact> away_facts() override;
  bool screensaver_running() override { return false; }
  std::optional<Rect> window_rect(NativeWindow) override { return std::nullopt; }
  std::optional<Rect> client_rect_on_screen(NativeWindow) override { return std::nullopt; }
  std::expected<void, std::string> set_client_rect(NativeWindow, Rect) override;
  bool bring_to_front(NativeWindow) override { return false; }
  void make_tool_window(NativeWindow) override {}
  std::optional<Rect> tray_area_rect() override { return std::nullopt; }
  bool taskbar_above(NativeWindow) override { return false; }
  bool put_back_over_taskbar(NativeWindow) override { return false; }
  void install_mouse_hook(std::function<void(Point)>) override {}
  void remove_mouse_hook() override {}
  std::expected<Screenshot, std::string> screenshot(Rect) override;
  std::vector<std::uint32_t> app_process_set() override { return {}; }
  CpuSample cpu_sample() override { return {}; }
  MemorySample memory_sample() override { return {}; }
  std::expected<void, std::string> open_with_shell(const std::string&) override;
  std::optional<std::string> settings_folder() override { return settings_folder_; }
  std::optional<std::string> desktop_folder() override { return std::nullopt; }
  std::string temp_folder() override { return "/tmp"; }
  std::uint32_t processor_count() override { return 1; }

 private:
  std::optional<std::string> settings_folder_;
  SayOnce say_{"system facts: not built yet (no away facts)"};
};

// The parts of later work: page commands, second launch, the tray's image, icon events and
// refresh, the panel, the system events handler. The tray menu's "quit" and "play" work.
AppParts standin_parts();

}  // namespace skydrift
