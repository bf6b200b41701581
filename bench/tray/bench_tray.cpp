// Prints two figures of the tray icon: the time from the process's start to its icon being
// embedded in tint2's tray (goal: under 300 ms), and the app's CPU over 10 s of idling with the
// icon shown (goal: 0.00 %, no periodic wake-up), with its threads' context switches.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fmt/core.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

// Starts a virtual desktop with a script, copies the environment it exports into this process,
// then spawns the app there. It walks the X window tree until a small window carrying the app's
// pid turns up inside another window, which marks the end of the start-up time. It then samples
// the app's counters in /proc on both sides of a sleep and prints the differences. The order
// matters: the display connection and the spawned app both take the environment that start_desktop
// set, and the desktop is stopped last.
extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Set by start_desktop from the exported variables; while it is empty, stop_desktop does nothing.
std::string desktop_dir;

// Succeeds when the script exits with 0 and its file names the desktop's directory. The pid in the
// file's name keeps runs at the same time apart.
bool start_desktop() {
  const std::string env_file = fmt::format("/tmp/skydrift-bench-tray-{}.env", getpid());
  const std::string command =
      fmt::format("{}/scripts/desktop start --env '{}' >/dev/null", SKYDRIFT_SOURCE_DIR, env_file);
  if (std::system(command.c_str()) != 0) return false;
  std::ifstream file(env_file);
  std::string line;
  while (std::getline(file, line)) {
    if (!line.starts_with("export ")) continue;
    const auto eq = line.find('=');
    // 7 is the length of "export ". For "export A='b'", eq is 8, so the name is "A" and the value
    // "'b'", which loses its quotes below.
    std::string name = line.substr(7, eq - 7);
    std::string value = line.substr(eq + 1);
    if (value.size() >= 2 && value.front() == '\'') value = value.substr(1, value.size() - 2);
    setenv(name.c_str(), value.c_str(), 1);
    if (name == "SKYDRIFT_DESKTOP_DIR") desktop_dir = value;
  }
  std::filesystem::remove(env_file);
  return !desktop_dir.empty();
}

void stop_desktop() {
  if (desktop_dir.empty()) return;
  const std::string command =
      fmt::format("{}/scripts/desktop stop '{}'", SKYDRIFT_SOURCE_DIR, desktop_dir);
  [[maybe_unused]] const int status = std::system(command.c_str());
}

// A window without the property gives a count of 0 and so nullopt, which never equals a pid in the
// caller's comparison.
std::optional<long> window_pid(Display* display, Window window) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) != Success) {
    return std::nullopt;
  }
  std::optional<long> pid;
  // Xlib hands 32-bit properties over as an array of long, even where long has 64 bits, hence the
  // cast.
  if (data && count == 1 && format == 32) pid = *reinterpret_cast<long*>(data);
  if (data) XFree(data);
  return pid;
}

// A viewable window of `pid` that sits inside another client (the tray), not on the root.
bool embedded_icon_of(Display* display, Window window, Window root, long pid, int depth) {
  Window root_return = None, parent = None;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root_return, &parent, &children, &count)) return false;
  bool found = false;
  for (unsigned int i = 0; i < count && !found; ++i) {
    const Window child = children[i];
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, child, &attributes)) continue;
    // At depth 0 the children sit directly on the root, so they are searched but never matched
    // themselves. The width limit passes over the app's larger windows.
    if (depth > 0 && window != root && attributes.map_state == IsViewable &&
        window_pid(display, child) == pid && attributes.width <= 64) {
      found = true;
    } else if (depth < 4) {
      found = embedded_icon_of(display, child, root, pid, depth + 1);
    }
  }
  if (children) XFree(children);
  return found;
}

// utime + stime in clock ticks of the process.
long cpu_ticks(pid_t pid) {
  std::ifstream stat(fmt::format("/proc/{}/stat", pid));
  std::string text;
  std::getline(stat, text);
  // The process name may hold spaces and parentheses, so fields are split after the last ')'. The
  // first one there is field 3, where the loop's count begins.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stol(field);
  }
  return ticks;
}

// The context switches of each thread, by thread id.
std::map<std::string, long> switches_by_thread(pid_t pid) {
  std::map<std::string, long> switches;
  std::error_code error;
  for (const auto& task :
       std::filesystem::directory_iterator(fmt::format("/proc/{}/task", pid), error)) {
    std::ifstream status(task.path() / "status");
    std::string line;
    long count = 0;
    while (std::getline(status, line)) {
      // The first prefix does not match the "nonvoluntary" line, so each kind is added once.
      if (line.starts_with("voluntary_ctxt_switches:") ||
          line.starts_with("nonvoluntary_ctxt_switches:")) {
        count += std::stol(line.substr(line.find(':') + 1));
      }
    }
    switches[task.path().filename().string()] = count;
  }
  return switches;
}

// Switches made between the two samples, by the threads alive at the second.
long switches_between(const std::map<std::string, long>& before,
                      const std::map<std::string, long>& after) {
  long total = 0;
  for (const auto& [tid, count] : after) {
    auto it = before.find(tid);
    // A thread born between the samples counts from 0, and one that ended drops out. With 10:5,
    // 11:7 before and 10:8, 12:4 after, the total is 3 + 4 = 7.
    total += count - (it == before.end() ? 0 : it->second);
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string app = argc > 1 ? argv[1] : SKYDRIFT_APP;
  if (!start_desktop()) {
    fmt::print("bench_tray: the virtual desktop did not start\n");
    return 1;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    stop_desktop();
    fmt::print("bench_tray: no display\n");
    return 1;
  }
  char* args[] = {const_cast<char*>(app.c_str()), nullptr};
  pid_t pid = -1;
  // Taken before the spawn, so that creating the process is part of the figure.
  const auto started = Clock::now();
  if (posix_spawn(&pid, app.c_str(), nullptr, nullptr, args, environ) != 0) {
    stop_desktop();
    fmt::print("bench_tray: {} did not start\n", app);
    return 1;
  }
  std::optional<double> embed_ms;
  while (Clock::now() - started < 10s) {
    if (embedded_icon_of(display, DefaultRootWindow(display), DefaultRootWindow(display), pid, 0)) {
      embed_ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
      break;
    }
    std::this_thread::sleep_for(1ms);
  }
  fmt::print("app: {}\n", app);
  if (embed_ms) {
    fmt::print("start to icon in the tray: {:.0f} ms (goal < 300 ms)\n", *embed_ms);
    std::this_thread::sleep_for(2s);  // start-up's own work settles
    const long ticks0 = cpu_ticks(pid);
    const auto switches0 = switches_by_thread(pid);
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(10s);
    const long ticks1 = cpu_ticks(pid);
    const auto switches1 = switches_by_thread(pid);
    // The measured time is the divisor, as a sleep may last longer than asked. At 100 ticks a
    // second, one tick in 10 s would print as 0.10 %.
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu_seconds =
        static_cast<double>(ticks1 - ticks0) / static_cast<double>(sysconf(_SC_CLK_TCK));
    fmt::print("idle CPU over {:.1f} s with the icon shown: {:.2f} % ({} context switches)\n",
               seconds, 100.0 * cpu_seconds / seconds, switches_between(switches0, switches1));
  } else {
    fmt::print("start to icon in the tray: no icon within 10 s\n");
  }
  kill(pid, SIGTERM);
  // Waits for the app to end and reaps it before its desktop is taken away.
  waitpid(pid, nullptr, 0);
  XCloseDisplay(display);
  stop_desktop();
  return 0;
}
