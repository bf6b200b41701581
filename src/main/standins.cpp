// What the stand-ins answer, and the one line each writes.
#include "main/standins.hpp"

#include <memory>

#include "modes/app_log.hpp"

namespace skydrift {

namespace {
const std::string kNotBuilt = "not built yet";
}  // namespace

// Threads that arrive together wait until the first has appended the line; later calls pass
// straight through.
void SayOnce::operator()() {
  std::call_once(once_, [this] { app_log().append(line_); });
}

// Drops both arguments, so the callback is never called; true lets run_app go on instead of
// returning 0.
bool StandinSingleInstance::become_running_copy(
    const std::vector<std::string>&, std::function<void(std::vector<std::string>, std::string)>) {
  say_();
  return true;
}

std::expected<void, std::string> StandinLoginItem::enable() {
  say_();
  return std::unexpected(kNotBuilt);
}
std::expected<void, std::string> StandinLoginItem::disable() {
  say_();
  return std::unexpected(kNotBuilt);
}
// An error, not false, which would claim that the login item is known to be off.
std::expected<bool, std::string> StandinLoginItem::is_enabled() {
  say_();
  return std::unexpected(kNotBuilt);
}

AppParts standin_parts() {
  AppParts parts;
  // Shared because std::function needs a copyable callable and a once_flag cannot be copied;
  // copies of the handler thus share one flag.
  auto page_commands = std::make_shared<SayOnce>("page commands: not built yet");
  parts.page_command = [page_commands](App&, const PageCall& call) {
    (*page_commands)();
    if (call.reply) call.reply(std::unexpected(std::string("page commands: not built yet")));
  };
  auto events = std::make_shared<SayOnce>("events handler: not built yet (events are ignored)");
  parts.on_system_event = [events](App&, SystemEvent) { (*events)(); };
  return parts;
}

}  // namespace skydrift
