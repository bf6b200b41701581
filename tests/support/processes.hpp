// The processes below one of ours, read from /proc: for tests that check the web engine's
// helper processes come and go with the windows that need them.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace skydrift::testing {

// Names of the web engine processes below `root` (this process when 0): WebKitWebProcess,
// WebKitNetworkProcess, ...; zombies left out.
inline std::vector<std::string> web_engine_processes(int root = 0) {
  // Every process's parent and name, then the names of this one's descendants.
  std::map<int, std::pair<int, std::string>> processes;  // pid -> (ppid, comm)
  std::set<int> zombies;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid_text = entry.path().filename();
    if (pid_text.empty() || pid_text.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    std::getline(in, stat);
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state = '?';
    int ppid = 0;
    rest >> state >> ppid;
    const int pid = std::stoi(pid_text);
    processes[pid] = {ppid, stat.substr(open + 1, close - open - 1)};
    if (state == 'Z') zombies.insert(pid);
  }
  std::set<int> ours{root > 0 ? root : getpid()};
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [pid, info] : processes) {
      if (ours.contains(info.first) && ours.insert(pid).second) grew = true;
    }
  }
  std::vector<std::string> names;
  for (int pid : ours) {
    auto found = processes.find(pid);
    if (found == processes.end() || zombies.contains(pid)) continue;
    if (found->second.second.starts_with("WebKit")) names.push_back(found->second.second);
  }
  return names;
}

}  // namespace skydrift::testing
