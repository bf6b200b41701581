// What /proc tells of this process for the benchmarks: its weight (private memory, threads,
// open files), its CPU with its children's, its live children and its threads' names.
#pragma once

#include <dirent.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace skydrift::bench {

struct ProcessWeight {
  double private_mb = 0;  // Private_Clean + Private_Dirty
  double dirty_mb = 0;    // Private_Dirty
  int threads = 0;
  int fds = 0;
};

inline int count_entries(const std::string& dir) {
  int n = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') ++n;
    }
    closedir(d);
  }
  return n;
}

inline ProcessWeight process_weight() {
  ProcessWeight w;
  std::ifstream in("/proc/self/smaps_rollup");
  std::string key;
  double kb = 0;
  std::string unit;
  while (in >> key) {
    if (key == "Private_Clean:" || key == "Private_Dirty:") {
      in >> kb >> unit;
      w.private_mb += kb / 1024;
      if (key == "Private_Dirty:") w.dirty_mb = kb / 1024;
    }
  }
  w.threads = count_entries("/proc/self/task");
  w.fds = count_entries("/proc/self/fd") - 1;  // less the one that lists them
  return w;
}

// utime + stime (and the children's that were waited for) of a /proc/<pid>/stat, in seconds.
inline double stat_seconds(const std::string& path, bool with_children) {
  std::ifstream in(path);
  std::string text;
  std::getline(in, text);
  const auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(text.substr(close + 2));
  std::string f[20];
  for (auto& s : f) rest >> s;
  // Fields after the name: state(0) ... utime(11) stime(12) cutime(13) cstime(14).
  double ticks = std::atof(f[11].c_str()) + std::atof(f[12].c_str());
  if (with_children) ticks += std::atof(f[13].c_str()) + std::atof(f[14].c_str());
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// "<tasks>/<tid>/" of each thread of a process, this one by default; none once it has gone.
inline std::vector<std::string> task_dirs(const std::string& tasks = "/proc/self/task") {
  std::vector<std::string> dirs;
  if (DIR* d = opendir(tasks.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::string dir = tasks + "/";
      dir += e->d_name;
      dir += '/';
      dirs.push_back(std::move(dir));
    }
    closedir(d);
  }
  return dirs;
}

inline std::string thread_name(const std::string& task_dir) {
  std::ifstream comm(task_dir + "comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

inline std::string child_pids() {
  std::string all, pid;
  // Children of every thread: a web process may be spawned from any of them.
  for (const std::string& dir : task_dirs()) {
    std::ifstream c(dir + "children");
    while (c >> pid) all += pid + " ";
  }
  return all;
}

inline int children() {
  std::istringstream in(child_pids());
  int n = 0;
  std::string pid;
  while (in >> pid) ++n;
  return n;
}

struct CpuTotal {
  double seconds = 0;
};

// This process, its children that ended, and those still running.
inline CpuTotal cpu_of_tree() {
  CpuTotal total{stat_seconds("/proc/self/stat", true)};
  std::istringstream in(child_pids());
  std::string pid;
  while (in >> pid) {
    std::string path = "/proc/";
    path += pid;
    path += "/stat";
    total.seconds += stat_seconds(path, true);
  }
  return total;
}

// "name:count,...", spaces in names as underscores.
inline std::string counts_text(const std::map<std::string, int>& counts) {
  std::string out;
  for (const auto& [name, n] : counts) {
    if (!out.empty()) out += ",";
    for (char ch : name) out += ch == ' ' ? '_' : ch;
    out += ':';
    out += std::to_string(n);
  }
  return out;
}

// "name:count" of this process's threads, by name.
inline std::string thread_names() {
  std::map<std::string, int> names;
  for (const std::string& dir : task_dirs()) ++names[thread_name(dir)];
  return counts_text(names);
}

// Context switches of this process's threads so far (how often each woke up), by thread name.
inline std::map<std::string, long> context_switches_by_thread() {
  std::map<std::string, long> by_name;
  for (const std::string& dir : task_dirs()) {
    std::ifstream status(dir + "status");
    std::string key;
    long n = 0;
    long& switches = by_name[thread_name(dir)];
    while (status >> key) {
      if (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:") {
        status >> n;
        switches += n;
      }
    }
  }
  return by_name;
}

// "kind:count" of this process's open files: sockets, pipes and anonymous inodes by their
// kind, files by their path.
inline std::string open_file_kinds() {
  std::map<std::string, int> kinds;
  if (DIR* d = opendir("/proc/self/fd")) {
    const int listing = dirfd(d);
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.' || std::atoi(e->d_name) == listing) continue;
      char target[PATH_MAX];
      std::string path = "/proc/self/fd/";
      path += e->d_name;
      const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
      if (n <= 0) continue;
      std::string kind(target, static_cast<std::size_t>(n));
      if (const auto colon = kind.find(":["); colon != std::string::npos) kind.resize(colon);
      ++kinds[kind];
    }
    closedir(d);
  }
  return counts_text(kinds);
}

}  // namespace skydrift::bench
