// A PanelWindow on the fake shell: jobs run by hand, a clock the test moves, every hook
// recorded.
#pragma once

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "panel/panel_window.hpp"
#include "support/fake_shell.hpp"

namespace skydrift::testing {

class PanelFixture {
 public:
  PanelFixture() : window(panel, shell, facts, hooks()) {}

  // Whether another thread could take the `Panel` lock now (false: someone holds it).
  bool panel_lock_free() {
    return std::async(std::launch::async,
                      [this] {
                        if (!panel.mutex.try_lock()) return false;
                        panel.mutex.unlock();
                        return true;
                      })
        .get();
  }

  std::vector<std::string> log() const {
    std::lock_guard lock(mutex_);
    return log_;
  }
  std::vector<std::string> actions() const {
    std::lock_guard lock(mutex_);
    return actions_;
  }
  std::vector<std::string> scripts_for(const std::string& label) const {
    std::vector<std::string> scripts;
    for (const auto& e : shell.evaluated()) {
      if (e.label == label) scripts.push_back(e.script);
    }
    return scripts;
  }
  // A click opens, the window is made, the page says hello and is ready: the panel is shown.
  void open_to_shown(std::optional<Rect> icon = Rect{1000, 1048, 24, 24},
                     std::string source = "click") {
    const auto seq = panel.opens_since_launch + 1;
    window.open_panel(icon, std::move(source));
    jobs.run_all();
    window.hello("panel-" + std::to_string(seq), nlohmann::json::object());
    window.ready(seq);
    jobs.run_all();  // the focus is asked for on a worker
  }
  void advance(std::chrono::milliseconds by) { now += by; }

  Panel panel{Settings{}, std::nullopt};
  FakeShell shell;
  FakeFacts facts;
  ManualJobs jobs;
  PanelClock::time_point now = PanelClock::time_point(std::chrono::hours(1000));
  std::atomic<bool> show_window_being_made{false};
  std::atomic<int> gone{0};
  std::optional<schedule::PomodoroView> pomodoro;
  // Set by the hooks that must never run under the `Panel` lock when they did.
  std::atomic<bool> driver_asked_under_panel_lock{false};
  std::atomic<bool> shows_asked_outside_panel_lock{false};

 private:
  PanelHooks hooks() {
    PanelHooks h;
    h.log = [this](std::string line) {
      std::lock_guard lock(mutex_);
      log_.push_back(std::move(line));
    };
    h.now = [this] { return now; };
    h.spawn = jobs.spawner();
    h.sleep = [this](std::chrono::duration<double> d) {
      std::lock_guard lock(mutex_);
      actions_.push_back("sleep " + std::to_string(d.count()));
    };
    h.show_window_being_made = [this] {
      if (panel_lock_free()) shows_asked_outside_panel_lock = true;
      return show_window_being_made.load();
    };
    h.pomodoro_view = [this] {
      if (!panel_lock_free()) driver_asked_under_panel_lock = true;
      return pomodoro;
    };
    h.driver_action = [this](std::string_view name) {
      if (!panel_lock_free()) driver_asked_under_panel_lock = true;
      std::lock_guard lock(mutex_);
      actions_.push_back("driver " + std::string(name));
    };
    h.login_enabled = [] { return true; };
    h.next_hour = [] { return std::string("15:00"); };
    h.play_now = [this] {
      std::lock_guard lock(mutex_);
      actions_.push_back("play now");
    };
    h.exit = [this](int code) {
      std::lock_guard lock(mutex_);
      actions_.push_back("exit " + std::to_string(code));
    };
    h.web_window_gone = [this] { ++gone; };
    return h;
  }

  mutable std::mutex mutex_;
  std::vector<std::string> log_;
  std::vector<std::string> actions_;

 public:
  PanelWindow window;
};

}  // namespace skydrift::testing
