// LoginItem: starting the app when the user logs in.
//
// Threads: called on the main thread (the first-launch rule at start-up, and a settings change
// from the panel). It takes no lock: calls from two threads at once are not supported. No
// callbacks.
#pragma once

#include <expected>
#include <string>

namespace skydrift {

class LoginItem {
 public:
  virtual ~LoginItem() = default;
  virtual std::expected<void, std::string> enable() = 0;
  virtual std::expected<void, std::string> disable() = 0;
  virtual std::expected<bool, std::string> is_enabled() = 0;
  // Where the item is kept, for the self-test's report (a file's path); empty where the
  // report's words need none.
  virtual std::string place() { return {}; }
};

}  // namespace skydrift
