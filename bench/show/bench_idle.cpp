// The app's weight between shows, printed (never a pass or a fail): on a virtual desktop of its
// own, with the app in this process, Play now shows one after another; before the first and
// REST seconds after shows 1, 3 and the last it prints the private memory (dirty, and clean
// pages of files), the threads by name, and the mappings whose private memory changed most
// since before the first show.
//   bench_idle [SHOWS] [REST_SECONDS]   (default 10 shows, 20 s)
// A file's clean pages count as private only while no other process maps them: another program
// of the machine that uses the same libraries moves those figures, the dirty ones are this
// process's own.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app_harness.hpp"
#include "main/wiring.hpp"
#include "proc_figures.hpp"
#include "show/play_now.hpp"
#include "support/plain_desktop.hpp"

namespace skydrift::show_e2e {
namespace {

struct Private {
  long clean_kb = 0;
  long dirty_kb = 0;
  long kb() const { return clean_kb + dirty_kb; }
};

using Mappings = std::map<std::string, Private>;

// A mapping's name: a file's path, [heap], [stack], or an anonymous mapping by its size (thread
// stacks are 8 MiB; malloc's arenas and the engine's heaps are large reservations).
std::string mapping_name(const std::string& header) {
  std::istringstream in(header);
  std::string range, perms, offset, dev, inode, path;
  in >> range >> perms >> offset >> dev >> inode;
  std::getline(in, path);
  path.erase(0, path.find_first_not_of(' '));
  if (!path.empty()) return path;
  const auto dash = range.find('-');
  const unsigned long from = std::stoul(range.substr(0, dash), nullptr, 16);
  const unsigned long to = std::stoul(range.substr(dash + 1), nullptr, 16);
  const unsigned long kb = (to - from) >> 10;
  if (kb >= 8192 && kb <= 8200) return "[anon 8M: stacks]";
  return kb >= 32768 ? "[anon >=32M]" : "[anon small]";
}

Mappings private_by_mapping() {
  Mappings mappings;
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  Private* current = nullptr;
  while (std::getline(smaps, line)) {
    const std::string first = line.substr(0, line.find(' '));
    if (first.empty()) continue;
    if (first.back() != ':') {  // a mapping's header, not one of its fields
      current = &mappings[mapping_name(line)];
    } else if (current && first == "Private_Clean:") {
      current->clean_kb += std::atol(line.c_str() + first.size());
    } else if (current && first == "Private_Dirty:") {
      current->dirty_kb += std::atol(line.c_str() + first.size());
    }
  }
  return mappings;
}

Private total(const Mappings& mappings) {
  Private sum;
  for (const auto& [name, p] : mappings) {
    sum.clean_kb += p.clean_kb;
    sum.dirty_kb += p.dirty_kb;
  }
  return sum;
}

double mb(long kb) {
  return kb / 1024.0;
}

void print_point(const std::string& when, const Mappings& before) {
  const Mappings now = private_by_mapping();
  const Private was = total(before);
  const Private is = total(now);
  fmt::print(
      "{}: private {:.1f} MB ({:+.1f}): dirty {:.1f} ({:+.1f}), clean {:.1f} ({:+.1f}); "
      "threads {}: {}\n",
      when, mb(is.kb()), mb(is.kb() - was.kb()), mb(is.dirty_kb), mb(is.dirty_kb - was.dirty_kb),
      mb(is.clean_kb), mb(is.clean_kb - was.clean_kb), bench::process_weight().threads,
      bench::thread_names());
  std::map<std::string, std::pair<Private, Private>> both;
  for (const auto& [name, p] : before) both[name].first = p;
  for (const auto& [name, p] : now) both[name].second = p;
  std::vector<std::tuple<long, long, std::string>> changed;  // dirty, clean, name
  for (const auto& [name, p] : both) {
    const long dirty = p.second.dirty_kb - p.first.dirty_kb;
    const long clean = p.second.clean_kb - p.first.clean_kb;
    if (std::abs(dirty + clean) >= 256) changed.emplace_back(dirty, clean, name);
  }
  std::sort(changed.begin(), changed.end(), [](const auto& a, const auto& b) {
    return std::get<0>(a) + std::get<1>(a) > std::get<0>(b) + std::get<1>(b);
  });
  for (const auto& [dirty, clean, name] : changed) {
    fmt::print("    {:+6.1f} MB dirty {:+6.1f} MB clean  {}\n", mb(dirty), mb(clean), name);
  }
  std::fflush(stdout);
}

// Sleeps REST seconds and gives how often the process's threads woke up meanwhile; prints
// which threads did.
double wakeups_per_second(int rest) {
  const auto from = bench::context_switches_by_thread();
  std::this_thread::sleep_for(std::chrono::seconds(rest));
  long all = 0;
  std::string who;
  for (const auto& [name, n] : bench::context_switches_by_thread()) {
    const auto was = from.find(name);
    const long woke = n - (was == from.end() ? 0 : was->second);
    if (woke <= 0) continue;
    all += woke;
    who += fmt::format("{}{}:{}", who.empty() ? "" : ",", name, woke);
  }
  fmt::print("  wake-ups in {} s: {}\n", rest, who.empty() ? "none" : who);
  return static_cast<double>(all) / rest;
}

int weigh(AppHarness& h, int shows, int rest) {
  eventually([] { return web_engine_processes().empty(); }, 30s);
  const double wakeups_before = wakeups_per_second(rest);
  const Mappings before = private_by_mapping();
  print_point("before the first show", before);
  double wakeups_after = 0;
  for (int i = 1; i <= shows; ++i) {
    const std::size_t mark = h.mark();
    request_play_now(h.shows(), app_play_now_hooks(), "tray menu");
    std::optional<Show> shown;
    if (!eventually([&] {
          shown = h.shows().current();
          return shown && shown->shown;
        })) {
      fmt::print("show {} did not come\n", i);
      return 1;
    }
    h.wait_for_show_done(mark, shown->id);
    h.wait_no_show();
    h.forget_calls();
    eventually([] { return web_engine_processes().empty(); }, 30s);
    if (i == shows) {
      wakeups_after = wakeups_per_second(rest);
      print_point(fmt::format("{} s after show {}", rest, i), before);
    } else if (i == 1 || i == 3) {
      std::this_thread::sleep_for(std::chrono::seconds(rest));
      print_point(fmt::format("{} s after show {}", rest, i), before);
    } else {
      std::this_thread::sleep_for(1s);
    }
  }
  const Private after = total(private_by_mapping());
  const Private was = total(before);
  fmt::print("figure idle.private_mb_over {:.1f}\n", mb(after.kb() - was.kb()));
  fmt::print("figure idle.dirty_mb_over {:.1f}\n", mb(after.dirty_kb - was.dirty_kb));
  fmt::print(
      "wakeups of the app's threads while idle: {:.1f}/s before the first show, {:.1f}/s after the "
      "last\n",
      wakeups_before, wakeups_after);
  fmt::print("figure idle.wakeups_per_s_before {:.1f}\n", wakeups_before);
  fmt::print("figure idle.wakeups_per_s_after {:.1f}\n", wakeups_after);
  return 0;
}

}  // namespace
}  // namespace skydrift::show_e2e

int main(int argc, char** argv) {
  using namespace skydrift::show_e2e;
  const int shows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const int rest = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
  skydrift::testing::PlainDesktop desktop;
  if (auto started = desktop.start(); !started) {
    fmt::print(stderr, "{}\n", started.error());
    return 1;
  }
  desktop.export_variables();
  const int result = AppHarness::run([&](AppHarness& h) { return weigh(h, shows, rest); });
  desktop.stop();
  std::fflush(nullptr);
  std::_Exit(result);
}
