// The panel side of the page commands until the panel window exists: "play" and "quit" act,
// the state object is empty, the rest is ignored.
#pragma once

#include "main/page_commands.hpp"
#include "show/play_now.hpp"

namespace skydrift {

class StandInPanelCommands : public PanelCommands {
 public:
  StandInPanelCommands(Shell& shell, Shows& shows, PlayNowHooks play_now)
      : shell_(shell), shows_(shows), play_now_(std::move(play_now)) {}

  void hello(const std::string&, const nlohmann::json&) override {}
  void ready(std::uint64_t) override {}
  void painted(std::uint64_t, const nlohmann::json&) override {}
  nlohmann::json action(const std::string& name) override;
  nlohmann::json state() override { return nlohmann::json::object(); }
  void bye(const std::string& window_label) override { shell_.destroy(window_label); }

 private:
  Shell& shell_;
  Shows& shows_;
  PlayNowHooks play_now_;
};

}  // namespace skydrift
