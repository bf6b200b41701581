/*
 * Carries out "play" and "quit" directly, then answers state() whatever the name was.
 */
#include "main/panel_standin.hpp"

namespace skydrift {

nlohmann::json StandInPanelCommands::action(const std::string& name) {
  if (name == "play") request_play_now(shows_, play_now_, "panel");
  if (name == "quit") shell_.exit(0);
  return state();
}

}  // namespace skydrift
