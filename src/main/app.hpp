// The app handle: the platform's ports, the managed state and the pieces of work start-up
// wires together; plus the set-once values of start-up and the main-thread guard.
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "main/managed_state.hpp"
#include "main/set_once.hpp"
#include "platform/ports.hpp"
#include "sys/report_words.hpp"

namespace skydrift::schedule {
class Driver;
}

namespace skydrift {

struct Ports {
  SingleInstance& single_instance;
  LoginItem& login_item;
  Shell& shell;
  Tray& tray;
  SystemFacts& facts;
  EventSource& events;
};

class App;

// The work of other modules that start-up calls. Each field is filled by that part's wiring
// in this folder (the *_part.hpp files; standins.hpp for the parts not built yet).
struct AppParts {
  // The words of the diagnostics' reports that name the system's facilities (the composition
  // picks its system's); none: Windows'.
  const ReportWords* report_words = nullptr;
  // Every page command (main thread).
  std::function<void(App&, PageCall)> page_command;
  // A second copy's arguments and folder (main thread).
  std::function<void(App&, std::vector<std::string> args, std::string cwd)> on_second_launch;
  // The tray icon's image for the current style, theme and size.
  std::function<TrayImage(App&)> tray_image;
  std::function<void(App&, const std::string& item_id)> on_tray_menu;
  std::function<void(App&, const TrayClick&)> on_tray_click;
  // Brings the icon in line with the setting, the theme and the size; logs "tray icon: {}".
  // True when it changed the icon.
  std::function<bool(App&)> refresh_tray_icon;
  // Opens the panel on a thread of its own and returns at once; `user_time` is the X time of
  // the click that asked, 0 without one.
  std::function<void(App&, std::string reason, std::optional<Rect> icon_rect,
                     std::uint32_t user_time)>
      open_panel;
  // The schedule's status changed: a shown panel is redrawn.
  std::function<void(App&)> push_panel_state;
  // One system event, on the events thread.
  std::function<void(App&, SystemEvent)> on_system_event;
};

class App {
 public:
  App(Ports ports, AppParts parts) : ports_(ports), parts_(std::move(parts)) {}
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  Ports& ports() { return ports_; }
  const AppParts& parts() const { return parts_; }
  ManagedState& state() { return state_; }

 private:
  Ports ports_;
  AppParts parts_;
  ManagedState state_;
};

// Set once during setup, read from any thread.
SetOnce<std::thread::id>& main_thread();
SetOnce<App*>& panel_app_handle();
SetOnce<App*>& show_app_handle();
SetOnce<App*>& events_app_handle();
SetOnce<std::chrono::steady_clock::time_point>& launched_at();
SetOnce<std::shared_ptr<schedule::Driver>>& driver();

// Guards work that would wait for the main thread: on it, logs and returns
// "{what}: refused on the main thread (it would freeze the app)"; elsewhere, success.
std::expected<void, std::string> refuse_on_main_thread(std::string_view what);

}  // namespace skydrift
