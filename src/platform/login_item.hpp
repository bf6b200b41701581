// LoginItem: starting the app when the user logs in.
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
};

}  // namespace skydrift
