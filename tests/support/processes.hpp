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

// The web engine processes below `root` (this process when 0), pid and name: WebKitWebProcess
// (its name cut to 15 bytes), WebKitNetworkProcess, ...; zombies left out.
inline std::vector<std::pair<int, std::string>> web_engine_pids(int root = 0) {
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
  std::vector<std::pair<int, std::string>> found_ones;
  for (int pid : ours) {
    auto found = processes.find(pid);
    if (found == processes.end() || zombies.contains(pid)) continue;
    if (found->second.second.starts_with("WebKit"))
      found_ones.emplace_back(pid, found->second.second);
  }
  return found_ones;
}

// Their names alone.
inline std::vector<std::string> web_engine_processes(int root = 0) {
  std::vector<std::string> names;
  for (auto& [pid, name] : web_engine_pids(root)) names.push_back(std::move(name));
  return names;
}

// The pids of the page processes (WebKitWebProcess) below `root`.
inline std::vector<int> web_page_pids(int root = 0) {
  std::vector<int> pids;
  for (const auto& [pid, name] : web_engine_pids(root)) {
    if (name.starts_with("WebKitWebProc")) pids.push_back(pid);
  }
  return pids;
}

}  // namespace skydrift::testing
