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

// The parts of later work: page commands and the system events handler.
AppParts standin_parts();

}  // namespace skydrift
