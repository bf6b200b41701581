// Scriptable fakes of the Shell and the SystemFacts calls the show and panel logic need, a
// manual job runner, and a silent Tray and EventSource for an App that never uses them, for
// unit tests of state machines. Every member is safe from any thread.
#pragma once

#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/event_source.hpp"
#include "platform/shell.hpp"
#include "platform/system_facts.hpp"
#include "platform/tray.hpp"

namespace skydrift::testing {

// Jobs handed to `spawn` wait here until the test runs them, so races are played in the order
// the test chooses.
class ManualJobs {
 public:
  std::function<void(std::function<void()>)> spawner() {
    return [this](std::function<void()> job) {
      std::lock_guard lock(mutex_);
      // What std::thread throws when the system has no thread left to give.
      if (refused_) throw std::system_error(EAGAIN, std::generic_category());
      jobs_.push_back(std::move(job));
    };
  }
  // From now on every spawn fails as a thread that cannot start does, or (false) works again.
  void refuse(bool refused) {
    std::lock_guard lock(mutex_);
    refused_ = refused;
  }
  std::size_t pending() const {
    std::lock_guard lock(mutex_);
    return jobs_.size();
  }
  // Runs the oldest job; false when there is none.
  bool run_next() {
    std::function<void()> job;
    {
      std::lock_guard lock(mutex_);
      if (jobs_.empty()) return false;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
    return true;
  }
  // Runs jobs, and the jobs they hand over, until none is left.
  void run_all() {
    while (run_next()) {
    }
  }

 private:
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> jobs_;
  bool refused_ = false;
};

// Real threads that the test joins at its end.
class JoinedThreads {
 public:
  ~JoinedThreads() { join(); }
  std::function<void(std::function<void()>)> spawner() {
    return [this](std::function<void()> job) {
      std::lock_guard lock(mutex_);
      threads_.emplace_back(std::move(job));
    };
  }
  // Joins until no thread is left (jobs may start more threads).
  void join() {
    for (;;) {
      std::vector<std::thread> batch;
      {
        std::lock_guard lock(mutex_);
        batch.swap(threads_);
      }
      if (batch.empty()) return;
      for (auto& t : batch) t.join();
    }
  }

 private:
  std::mutex mutex_;
  std::vector<std::thread> threads_;
};

class FakeShell : public Shell {
 public:
  struct Evaluated {
    std::string label;
    std::string script;
  };
  struct Shown {
    std::string label;
    Rect place;
  };

  // --- script ---
  void set_primary(std::optional<Monitor> monitor) {
    std::lock_guard lock(mutex_);
    primary_ = std::move(monitor);
  }
  // The shell cannot answer: primary_monitor gives this error.
  void fail_primary(std::string error) {
    std::lock_guard lock(mutex_);
    primary_error_ = std::move(error);
  }
  // The thread that counts as the main thread (none by default).
  void set_main_thread(std::optional<std::thread::id> id) {
    std::lock_guard lock(mutex_);
    main_thread_ = id;
  }
  void fail_make(std::optional<std::string> error) {
    std::lock_guard lock(mutex_);
    make_error_ = std::move(error);
  }
  void fail_native_handle(std::optional<std::string> error) {
    std::lock_guard lock(mutex_);
    handle_error_ = std::move(error);
  }
  void fail_click_through(std::optional<std::string> error) {
    std::lock_guard lock(mutex_);
    click_through_error_ = std::move(error);
  }
  void fail_show(std::optional<std::string> error) {
    std::lock_guard lock(mutex_);
    show_error_ = std::move(error);
  }
  void fail_watch(std::optional<std::string> error) {
    std::lock_guard lock(mutex_);
    watch_error_ = std::move(error);
  }
  // Runs inside make_window, after the window exists and before it returns.
  void on_make(std::function<void(const WebWindowSpec&)> hook) {
    std::lock_guard lock(mutex_);
    on_make_ = std::move(hook);
  }
  // Posted closures run at once on the caller's thread (default) or wait for run_main().
  void queue_main(bool queue) {
    std::lock_guard lock(mutex_);
    queue_main_ = queue;
  }
  std::size_t run_main() {
    std::size_t ran = 0;
    for (;;) {
      std::function<void()> work;
      {
        std::lock_guard lock(mutex_);
        if (main_work_.empty()) return ran;
        work = std::move(main_work_.front());
        main_work_.pop_front();
      }
      work();
      ++ran;
    }
  }
  // Delivers a shell event as the desktop would (on the main thread in the app).
  bool fire_shell_event(std::uint32_t event) {
    std::function<void(std::uint32_t)> handler;
    {
      std::lock_guard lock(mutex_);
      handler = watcher_;
    }
    if (!handler) return false;
    handler(event);
    return true;
  }

  // Delivers a web window's focus loss as the shell would (on the main thread in the app).
  bool fire_focus_lost(const std::string& label) {
    std::function<void(std::string)> handler;
    {
      std::lock_guard lock(mutex_);
      handler = focus_lost_;
    }
    if (!handler) return false;
    handler(label);
    return true;
  }
  void set_monitors(std::vector<Monitor> monitors) {
    std::lock_guard lock(mutex_);
    monitors_ = std::move(monitors);
  }

  // --- what happened ---
  // Labels passed to show() and hide() for windows that existed, in order.
  std::vector<std::string> mapped() const {
    std::lock_guard lock(mutex_);
    return mapped_;
  }
  std::vector<std::string> unmapped() const {
    std::lock_guard lock(mutex_);
    return unmapped_;
  }
  std::vector<WebWindowSpec> made() const {
    std::lock_guard lock(mutex_);
    return made_;
  }
  std::vector<Evaluated> evaluated() const {
    std::lock_guard lock(mutex_);
    return evaluated_;
  }
  std::vector<Shown> shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
  }
  std::vector<std::string> destroyed() const {
    std::lock_guard lock(mutex_);
    return destroyed_;
  }
  std::vector<std::string> click_through() const {
    std::lock_guard lock(mutex_);
    return click_through_;
  }
  std::vector<std::string> open_windows() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> labels;
    for (const auto& [label, handle] : windows_) labels.push_back(label);
    return labels;
  }
  bool watching() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(watcher_);
  }
  int watch_calls() const {
    std::lock_guard lock(mutex_);
    return watch_calls_;
  }
  int exit_code() const {
    std::lock_guard lock(mutex_);
    return exit_code_;
  }

  // --- Shell ---
  void run_on_main(std::function<void()> work) override {
    {
      std::lock_guard lock(mutex_);
      if (queue_main_) {
        main_work_.push_back(std::move(work));
        return;
      }
    }
    work();
  }
  bool is_main_thread() const override {
    std::lock_guard lock(mutex_);
    return main_thread_ && *main_thread_ == std::this_thread::get_id();
  }
  std::expected<void, std::string> make_window(const WebWindowSpec& spec) override {
    std::function<void(const WebWindowSpec&)> hook;
    {
      std::lock_guard lock(mutex_);
      made_.push_back(spec);
      if (make_error_) return std::unexpected(*make_error_);
      windows_[spec.label] = next_handle_++;
      hook = on_make_;
    }
    if (hook) hook(spec);
    return {};
  }
  bool has_window(std::string_view label) const override {
    std::lock_guard lock(mutex_);
    return windows_.contains(std::string(label));
  }
  std::expected<NativeWindow, std::string> native_handle(std::string_view label) const override {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(std::string(label));
    if (it == windows_.end()) return std::unexpected("no window " + std::string(label));
    if (handle_error_) return std::unexpected(*handle_error_);
    return it->second;
  }
  std::expected<void, std::string> set_click_through(std::string_view label) override {
    std::lock_guard lock(mutex_);
    if (click_through_error_) return std::unexpected(*click_through_error_);
    click_through_.emplace_back(label);
    return {};
  }
  std::expected<void, std::string> evaluate(std::string_view label, std::string script) override {
    std::lock_guard lock(mutex_);
    if (!windows_.contains(std::string(label)))
      return std::unexpected("no window " + std::string(label));
    evaluated_.push_back({std::string(label), std::move(script)});
    return {};
  }
  bool show(std::string_view label) override {
    std::lock_guard lock(mutex_);
    if (!windows_.contains(std::string(label))) return false;
    mapped_.emplace_back(label);
    return true;
  }
  bool hide(std::string_view label) override {
    std::lock_guard lock(mutex_);
    if (!windows_.contains(std::string(label))) return false;
    unmapped_.emplace_back(label);
    return true;
  }
  bool destroy(std::string_view label) override {
    std::lock_guard lock(mutex_);
    if (windows_.erase(std::string(label)) == 0) return false;
    destroyed_.emplace_back(label);
    return true;
  }
  void on_focus_lost(std::function<void(std::string label)> handler) override {
    std::lock_guard lock(mutex_);
    focus_lost_ = std::move(handler);
  }
  void on_page_call(std::function<void(PageCall)> handler) override {
    std::lock_guard lock(mutex_);
    page_call_ = std::move(handler);
  }
  std::expected<void, std::string> show_overlay(std::string_view label, Rect place) override {
    std::lock_guard lock(mutex_);
    if (show_error_) return std::unexpected(*show_error_);
    shown_.push_back({std::string(label), place});
    return {};
  }
  std::expected<void, std::string> watch_shell_events(
      std::function<void(std::uint32_t event)> handler) override {
    std::lock_guard lock(mutex_);
    ++watch_calls_;
    if (watch_error_) return std::unexpected(*watch_error_);
    watcher_ = std::move(handler);
    return {};
  }
  void unwatch_shell_events() override {
    std::lock_guard lock(mutex_);
    watcher_ = nullptr;
  }
  std::vector<Monitor> monitors() const override {
    std::lock_guard lock(mutex_);
    if (monitors_) return *monitors_;
    if (!primary_) return {};
    return {*primary_};
  }
  std::expected<Monitor, std::string> primary_monitor() const override {
    std::lock_guard lock(mutex_);
    if (primary_error_) return std::unexpected(*primary_error_);
    if (!primary_) return std::unexpected(std::string("no primary monitor"));
    return *primary_;
  }
  void exit(int code) override {
    std::lock_guard lock(mutex_);
    exit_code_ = code;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<Monitor> primary_ = Monitor{"", {0, 0, 1920, 1080}, 1.0, {0, 0, 1920, 1040}};
  std::optional<std::string> primary_error_;
  std::optional<std::thread::id> main_thread_;
  std::optional<std::string> make_error_;
  std::optional<std::string> handle_error_;
  std::optional<std::string> click_through_error_;
  std::optional<std::string> show_error_;
  std::optional<std::string> watch_error_;
  std::function<void(const WebWindowSpec&)> on_make_;
  bool queue_main_ = false;
  std::deque<std::function<void()>> main_work_;
  std::optional<std::vector<Monitor>> monitors_;  // default: the primary alone
  std::vector<std::string> mapped_;
  std::vector<std::string> unmapped_;
  std::map<std::string, NativeWindow> windows_;
  NativeWindow next_handle_ = 0x400001;
  std::vector<WebWindowSpec> made_;
  std::vector<Evaluated> evaluated_;
  std::vector<Shown> shown_;
  std::vector<std::string> destroyed_;
  std::vector<std::string> click_through_;
  std::function<void(std::uint32_t)> watcher_;
  int watch_calls_ = 0;
  std::function<void(std::string)> focus_lost_;
  std::function<void(PageCall)> page_call_;
  int exit_code_ = -1;
};

// The SystemFacts calls that the show and panel logic make, scriptable; the rest answer
// plain defaults.
class FakeFacts : public SystemFacts {
 public:
  void set_processes(std::vector<std::uint32_t> pids) {
    std::lock_guard lock(mutex_);
    processes_ = std::move(pids);
  }
  void put_back_answers(bool answer) {
    std::lock_guard lock(mutex_);
    put_back_ = answer;
  }
  std::vector<NativeWindow> put_back_calls() const {
    std::lock_guard lock(mutex_);
    return put_back_calls_;
  }
  std::vector<std::string> opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
  }
  void set_dark(bool dark) {
    std::lock_guard lock(mutex_);
    dark_ = dark;
  }
  void set_gap(PanelGap gap) {
    std::lock_guard lock(mutex_);
    gap_ = std::move(gap);
  }
  void set_tray_area(std::optional<Rect> area) {
    std::lock_guard lock(mutex_);
    tray_area_ = area;
  }
  void set_desktop_folder(std::optional<std::string> folder) {
    std::lock_guard lock(mutex_);
    desktop_ = std::move(folder);
  }
  // What screenshot() answers, in order of the calls; the last answer stays.
  void set_screenshots(std::vector<Screenshot> pixels) {
    std::lock_guard lock(mutex_);
    screenshots_ = std::move(pixels);
  }
  void set_window_rect(std::optional<Rect> rect) {
    std::lock_guard lock(mutex_);
    window_rect_ = rect;
  }
  // Runs in every cpu_sample(), with no lock held (a slow answer, for instance).
  void on_cpu_sample(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    on_cpu_sample_ = std::move(hook);
  }
  void set_focus_granted(bool granted) {
    std::lock_guard lock(mutex_);
    focus_granted_ = granted;
  }
  std::vector<std::pair<NativeWindow, Rect>> client_rects_set() const {
    std::lock_guard lock(mutex_);
    return client_rects_;
  }
  std::vector<NativeWindow> brought_to_front() const {
    std::lock_guard lock(mutex_);
    return fronted_;
  }
  // The user times given with each bring_to_front.
  std::vector<std::uint32_t> front_times() const {
    std::lock_guard lock(mutex_);
    return front_times_;
  }
  bool mouse_hook_installed() const {
    std::lock_guard lock(mutex_);
    return hook_installed_;
  }
  // A button press at `point` as the outside-click hook reports it; false without a callback.
  bool press_at(Point point) {
    std::function<void(Point)> callback;
    {
      std::lock_guard lock(mutex_);
      if (!hook_installed_) return false;
      callback = hook_;
    }
    if (!callback) return false;
    callback(point);
    return true;
  }

  std::expected<std::uint32_t, std::string> notification_state() override { return 5; }
  bool apps_theme_dark() override {
    std::lock_guard lock(mutex_);
    return dark_;
  }
  bool taskbar_theme_light() override { return false; }
  std::uint32_t windows_build() override { return 0; }
  std::string windows_version_text() override { return "Test OS 1, build 1"; }
  PanelGap panel_gap() override {
    std::lock_guard lock(mutex_);
    return gap_;
  }
  std::vector<AwayFact> away_facts() override { return {}; }
  bool screensaver_running() override { return false; }
  std::optional<Rect> window_rect(NativeWindow) override {
    std::lock_guard lock(mutex_);
    return window_rect_;
  }
  // The next read gives `rect`: a window manager still busy placing the window.
  void report_once(Rect rect) {
    std::lock_guard lock(mutex_);
    report_once_ = rect;
  }
  // The last rectangle set, as a window manager that honours it would report.
  std::optional<Rect> client_rect_on_screen(NativeWindow window) override {
    std::lock_guard lock(mutex_);
    if (auto once = std::exchange(report_once_, std::nullopt)) return once;
    for (auto it = client_rects_.rbegin(); it != client_rects_.rend(); ++it) {
      if (it->first == window) return it->second;
    }
    return std::nullopt;
  }
  std::expected<void, std::string> set_client_rect(NativeWindow window, Rect rect) override {
    std::lock_guard lock(mutex_);
    client_rects_.emplace_back(window, rect);
    return {};
  }
  bool bring_to_front(NativeWindow window, std::uint32_t user_time) override {
    std::lock_guard lock(mutex_);
    fronted_.push_back(window);
    front_times_.push_back(user_time);
    return focus_granted_;
  }
  void make_tool_window(NativeWindow) override {}
  std::optional<Rect> tray_area_rect() override {
    std::lock_guard lock(mutex_);
    return tray_area_;
  }
  bool taskbar_above(NativeWindow) override {
    std::lock_guard lock(mutex_);
    return put_back_;
  }
  bool put_back_over_taskbar(NativeWindow window) override {
    std::lock_guard lock(mutex_);
    put_back_calls_.push_back(window);
    return put_back_;
  }
  void install_mouse_hook(std::function<void(Point)> callback) override {
    std::lock_guard lock(mutex_);
    if (!hook_) hook_ = std::move(callback);  // set once, as the real hook's
    hook_installed_ = true;
  }
  void remove_mouse_hook() override {
    std::lock_guard lock(mutex_);
    hook_installed_ = false;
  }
  std::expected<Screenshot, std::string> screenshot(Rect) override {
    std::lock_guard lock(mutex_);
    if (screenshots_.empty()) return std::unexpected(std::string("no screen in the fake"));
    Screenshot shot = screenshots_.front();
    if (screenshots_.size() > 1) screenshots_.erase(screenshots_.begin());
    return shot;
  }
  std::vector<std::uint32_t> app_process_set() override {
    std::lock_guard lock(mutex_);
    return processes_;
  }
  CpuSample cpu_sample() override {
    std::function<void()> hook;
    {
      std::lock_guard lock(mutex_);
      hook = on_cpu_sample_;
    }
    if (hook) hook();
    std::lock_guard lock(mutex_);
    return CpuSample{0, cpu_processes_, 0, 0, 0};
  }
  MemorySample memory_sample() override {
    std::lock_guard lock(mutex_);
    return MemorySample{0, 0, memory_processes_};
  }
  // The process counts the CPU and the memory samples report.
  void set_sample_processes(std::uint32_t cpu, std::uint32_t memory) {
    std::lock_guard lock(mutex_);
    cpu_processes_ = cpu;
    memory_processes_ = memory;
  }
  std::expected<void, std::string> open_with_shell(const std::string& path_or_url) override {
    std::lock_guard lock(mutex_);
    opened_.push_back(path_or_url);
    return {};
  }
  std::optional<std::string> settings_folder() override { return std::nullopt; }
  std::optional<std::string> desktop_folder() override {
    std::lock_guard lock(mutex_);
    return desktop_;
  }
  std::string temp_folder() override { return "/tmp"; }
  std::uint32_t processor_count() override { return 2; }

 private:
  mutable std::mutex mutex_;
  std::vector<std::uint32_t> processes_{1};
  bool put_back_ = false;
  std::vector<NativeWindow> put_back_calls_;
  std::vector<std::string> opened_;
  bool dark_ = false;
  PanelGap gap_ = windows_panel_gap(0);
  std::optional<Rect> tray_area_;
  bool focus_granted_ = true;
  std::optional<std::string> desktop_;
  std::vector<Screenshot> screenshots_;
  std::optional<Rect> window_rect_;
  std::optional<Rect> report_once_;
  std::function<void()> on_cpu_sample_;
  std::uint32_t cpu_processes_ = 0, memory_processes_ = 0;
  std::vector<std::pair<NativeWindow, Rect>> client_rects_;
  std::vector<NativeWindow> fronted_;
  std::vector<std::uint32_t> front_times_;
  std::function<void(Point)> hook_;
  bool hook_installed_ = false;
};

// No icon: builds succeed and show nothing.
class IconlessTray final : public Tray {
 public:
  std::expected<void, std::string> build(TraySpec) override { return {}; }
  void set_image(const TrayImage&) override {}
  std::optional<Rect> rect() const override { return std::nullopt; }
  double scale_factor() const override { return 1.0; }
};

// Answers at once that nothing is watched.
class UnwatchedEvents final : public EventSource {
 public:
  std::expected<void, std::string> start(SystemEventHandler) override {
    return std::unexpected(std::string("nothing is watched in the fake"));
  }
};

}  // namespace skydrift::testing
