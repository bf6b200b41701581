// The set-once values and the main-thread guard.
#include "main/app.hpp"

#include <fmt/core.h>

#include <skydrift/schedule/driver.hpp>

#include "modes/app_log.hpp"

namespace skydrift {

// This value and those below are function-local statics, built on first use by one thread at a
// time, so a caller does not depend on the start-up order of globals.
SetOnce<std::thread::id>& main_thread() {
  static SetOnce<std::thread::id> value;
  return value;
}
SetOnce<App*>& panel_app_handle() {
  static SetOnce<App*> value;
  return value;
}
SetOnce<App*>& show_app_handle() {
  static SetOnce<App*> value;
  return value;
}
SetOnce<App*>& events_app_handle() {
  static SetOnce<App*> value;
  return value;
}
SetOnce<std::chrono::steady_clock::time_point>& launched_at() {
  static SetOnce<std::chrono::steady_clock::time_point> value;
  return value;
}
SetOnce<std::shared_ptr<schedule::Driver>>& driver() {
  static SetOnce<std::shared_ptr<schedule::Driver>> value;
  return value;
}

std::expected<void, std::string> refuse_on_main_thread(std::string_view what) {
  const std::thread::id* main = main_thread().get();
  // Until main_thread is set no thread counts as the main one, so a call made that early passes
  // even there.
  if (main == nullptr || *main != std::this_thread::get_id()) return {};
  std::string refusal =
      fmt::format("{}: refused on the main thread (it would freeze the app)", what);
  // Logged here as well as returned, so the refusal leaves a trace even when a caller drops the
  // error.
  app_log().append(refusal);
  return std::unexpected(std::move(refusal));
}

}  // namespace skydrift
