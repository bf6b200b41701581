#include "platform/linux/facts/processes.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <optional>

#include "sys/proc_text.hpp"
#include "sys/samples.hpp"

namespace skydrift::linux_facts {

namespace {

constexpr std::size_t kCommLimit = 15;  // TASK_COMM_LEN - 1

// The whole of a small /proc file, read with plain system calls (the set is read often).
std::optional<std::string> read_text(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  while (true) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return text;
}

std::string base_name(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The full executable name when the kernel's short name may be cut: the file name of the
// executable itself, else of the first command-line word.
std::string full_name(const std::string& dir, const std::string& comm) {
  if (comm.size() < kCommLimit) return comm;
  char target[4096];
  const auto length = readlink((dir + "/exe").c_str(), target, sizeof target - 1);
  if (length > 0) {
    std::string_view path(target, static_cast<std::size_t>(length));
    if (path.ends_with(" (deleted)")) path.remove_suffix(10);
    auto name = base_name(path);
    if (name.starts_with(comm)) return name;
  }
  if (auto cmdline = read_text(dir + "/cmdline"); cmdline && !cmdline->empty()) {
    auto name = base_name(std::string_view(cmdline->c_str()));
    if (name.starts_with(comm)) return name;
  }
  return comm;
}

std::uint64_t ticks_per_second() {
  const long hz = sysconf(_SC_CLK_TCK);
  return hz > 0 ? static_cast<std::uint64_t>(hz) : 100;
}

std::string proc_path(std::uint32_t pid, const char* file) {
  return "/proc/" + std::to_string(pid) + "/" + file;
}

double monotonic_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::optional<ProcessRow> row_of(const std::string& proc_root, std::uint32_t pid) {
  const std::string path = proc_root + "/" + std::to_string(pid);
  const auto text = read_text(path + "/stat");
  if (!text) return std::nullopt;  // gone meanwhile
  const auto stat = parse_proc_pid_stat(*text);
  if (!stat) return std::nullopt;
  return ProcessRow{stat->pid, stat->parent, full_name(path, stat->comm)};
}

// The children of `pid`, from the lists the kernel keeps per thread (a child that starts or
// ends meanwhile may be missed, as in a walk of all of /proc).
std::vector<std::uint32_t> children_of(std::uint32_t pid) {
  std::vector<std::uint32_t> children;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return children;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const auto text = read_text(tasks + "/" + entry->d_name + "/children");
    if (!text) continue;
    const char* at = text->data();
    const char* end = at + text->size();
    while (at < end) {
      std::uint32_t child = 0;
      const auto [next, error] = std::from_chars(at, end, child);
      if (error == std::errc()) children.push_back(child);
      at = next + 1;  // past the space after each id (or the character that was no digit)
    }
  }
  closedir(dir);
  return children;
}

// The rows of the processes below `self` that the set can reach: the children of each kept
// process, from `self` down. Absent when the kernel keeps no children lists.
std::optional<std::vector<ProcessRow>> rows_below(std::uint32_t self) {
  if (access("/proc/thread-self/children", R_OK) != 0) return std::nullopt;
  std::vector<ProcessRow> rows;
  std::vector<std::uint32_t> parents{self};
  while (!parents.empty()) {
    const std::uint32_t parent = parents.back();
    parents.pop_back();
    for (const auto child : children_of(parent)) {
      auto row = row_of("/proc", child);
      if (!row) continue;
      if (is_webkit_process_name(row->name)) parents.push_back(child);
      rows.push_back(std::move(*row));
    }
  }
  return rows;
}

}  // namespace

std::vector<ProcessRow> process_rows(const std::string& proc_root) {
  std::vector<ProcessRow> rows;
  DIR* dir = opendir(proc_root.c_str());
  if (!dir) return rows;
  while (const dirent* entry = readdir(dir)) {
    std::uint32_t pid = 0;
    const std::string_view name(entry->d_name);
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || end != name.data() + name.size()) continue;
    if (auto row = row_of(proc_root, pid)) rows.push_back(std::move(*row));
  }
  closedir(dir);
  return rows;
}

std::vector<std::uint32_t> app_process_set() {
  const auto self = static_cast<std::uint32_t>(getpid());
  // Only the app's own tree: a walk of every process of a busy machine took 4 ms on the way
  // from the tray's click to the panel.
  if (auto below = rows_below(self))
    return process_set_closure(self, *below, is_webkit_process_name);
  return process_set_closure(self, process_rows(), is_webkit_process_name);
}

CpuSample cpu_sample() {
  CpuSample sample;
  sample.instant = monotonic_seconds();
  const auto hz = ticks_per_second();
  for (auto pid : app_process_set()) {
    const auto text = read_text(proc_path(pid, "stat"));
    if (!text) continue;
    if (const auto stat = parse_proc_pid_stat(*text)) {
      sample.process_time_100ns += ticks_to_100ns(stat->utime_ticks + stat->stime_ticks, hz);
      ++sample.processes;
    }
  }
  if (const auto text = read_text("/proc/stat")) {
    if (const auto times = parse_proc_stat_cpu(*text)) {
      sample.system_total_100ns = ticks_to_100ns(times->total_ticks, hz);
      sample.system_busy_100ns = ticks_to_100ns(
          times->total_ticks > times->idle_ticks ? times->total_ticks - times->idle_ticks : 0, hz);
    }
  }
  return sample;
}

MemorySample memory_sample() {
  MemorySample sample;
  for (auto pid : app_process_set()) {
    const auto text = read_text(proc_path(pid, "smaps_rollup"));
    if (!text) continue;
    if (const auto memory = parse_smaps_rollup(*text)) {
      sample.private_bytes += memory->private_bytes;
      sample.working_set_bytes += memory->working_set_bytes;
      ++sample.processes;
    }
  }
  return sample;
}

}  // namespace skydrift::linux_facts
