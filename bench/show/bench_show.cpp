// The show's figures, printed (never a pass or a fail): on a 1920 x 1080 virtual desktop, with
// the app in this process,
//  - the first frame against the planned moment of a scheduled show (its window made 3 s
//    ahead), over several runs: the goal is a median within 20 ms;
//  - where the time to the first frame goes, step by step from the go (a probe in the page);
//  - frames presented of the file's 797 and the p99 frame interval, from the show page's
//    self-test measurements in a window made ahead, as a show of the schedule has it, and
//    where a probe's callbacks saw frames go: the goal is at least 790 and at most 20 ms;
//    beside them the show view's draws into its window, the frames that reach the screen;
//  - the app's private memory before the first show, 5 s after it and after ten more: the goal
//    is no web engine process between shows and no growth across the ten.
//   bench_show [RUNS] [FRAME_RUNS]   (default 11 scheduled shows, 3 self-test pages)
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <skydrift/schedule/schedule.hpp>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app_harness.hpp"
#include "modes/app_log.hpp"
#include "proc_figures.hpp"
#include "show/geometry.hpp"
#include "support/plain_desktop.hpp"
#include "support/show_window_spec.hpp"
#include "view_draws.hpp"

namespace skydrift::show_e2e {
namespace {

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double mb(std::uint64_t bytes) {
  return static_cast<double>(bytes) / 1048576.0;
}

struct MemoryPoint {
  MemorySample sample;
  std::size_t processes = 0;
};

// 5 s after a show's end: the app's private memory and its process set.
MemoryPoint memory_after_rest(AppHarness& h) {
  std::this_thread::sleep_for(5s);
  return {h.facts().memory_sample(), h.facts().app_process_set().size()};
}

// Where the time from the moment to the first frame goes, each step in ms from the planned
// moment: the app's go (play() on the timer's thread), the window shown on the main thread,
// the go call arriving in the page, the video's play() called and resolved, its 'playing'
// event, the first video-frame callback (and the display time the engine expects for it), and
// the first-frame report arriving back in the app.
struct Steps {
  std::optional<double> go, shown, page_go, play, played, playing, frame, expected, reported;
};

// Wraps the page's go and the video's play() and registers a video-frame callback at go, then
// tells the times (wall-clock ms, the page's clock) through the harness's probe command.
constexpr const char* kStepProbe = R"js((() => {
  const v = document.getElementById('v');
  const wall = (t) => performance.timeOrigin + t;
  const t = {};
  const say = () => window.__skydriftBridge &&
      window.__skydriftBridge.invoke('e2e_probe', { n: 0, steps: t });
  const play = v.play.bind(v);
  v.play = () => {
    if (t.play === undefined) t.play = wall(performance.now());
    const p = play();
    p.then(() => { if (t.played === undefined) t.played = wall(performance.now()); }, () => {});
    return p;
  };
  v.addEventListener('playing', () => { t.playing = wall(performance.now()); }, { once: true });
  const go = window.go;
  window.go = () => {
    if (t.go === undefined) {
      t.go = wall(performance.now());
      v.requestVideoFrameCallback((now, m) => {
        t.frame = wall(now);
        t.expected = wall(m.expectedDisplayTime);
        setTimeout(say, 100);
      });
    }
    return go();
  };
})())js";

struct Run {
  std::optional<double> first_frame_ms;   // from the planned moment
  double cpu_s = 0;                       // the app and its web processes, window made to gone
  std::optional<double> lateness_ms;      // the timer's, from the "show: " line
  double lead_ms = 0;                     // how far ahead of the moment the app went
  std::optional<double> go_to_report_ms;  // from the go to the first frame's report
  Steps steps;
  std::string note;
};

// The app's clock `ago` seconds before now, on a clock shifted by `shift`.
double real_now_then(double shift, double ago) {
  return schedule::wall_clock() + shift - ago;
}

// The page's times (real wall-clock ms) as ms from the moment (on the app's shifted clock).
void read_steps(const nlohmann::json& told, double moment, double shift, Steps& steps) {
  const auto from_moment = [&](const char* name) -> std::optional<double> {
    if (!told.is_object() || !told.contains(name) || !told[name].is_number()) return std::nullopt;
    return told[name].get<double>() + shift * 1000 - moment * 1000;
  };
  steps.page_go = from_moment("go");
  steps.play = from_moment("play");
  steps.played = from_moment("played");
  steps.playing = from_moment("playing");
  steps.frame = from_moment("frame");
  steps.expected = from_moment("expected");
}

// One hourly moment placed 5 s ahead on the app's clock, its show played by a driver.
Run scheduled_show(AppHarness& h) {
  Run run;
  const double real = schedule::wall_clock();
  const double oclock = schedule::next_oclock(real + 3600, schedule::system_local_offset(real));
  h.set_clock_shift(oclock - 5 - real);
  const std::size_t log_from = app_log().all_lines().size();
  const double cpu_from = bench::cpu_of_tree().seconds;
  const double shift = oclock - 5 - real;
  const std::size_t calls_from = h.mark();
  run.lead_ms = h.shows().go_lead() * 1000;
  auto driver = h.make_hourly_driver();
  const std::size_t before = h.ended_shows().size();
  // The probe goes in once the window made ahead has its page loaded.
  std::optional<std::uint64_t> probed;
  eventually(
      [&] {
        const auto show = h.shows().current();
        if (!show || !show->page_ready) return false;
        if (!show->go_at && h.shell().evaluate(show->label, kStepProbe)) probed = show->id;
        return true;
      },
      10s);
  const bool ended = eventually([&] { return h.ended_shows().size() > before; }, 90s);
  driver->stop();
  driver->wait_ended(10s);
  h.set_clock_shift(0);
  eventually([] { return web_engine_processes().empty(); }, 30s);
  run.cpu_s = bench::cpu_of_tree().seconds - cpu_from;
  if (!ended) {
    run.note = "no show ended";
    return run;
  }
  const Show show = h.ended_shows().back();
  if (show.moment && show.first_frame_wall) {
    run.first_frame_ms = (*show.first_frame_wall - *show.moment) * 1000;
    run.steps.reported = run.first_frame_ms;
    if (show.first_frame_ms) run.go_to_report_ms = show.first_frame_ms->second;
    if (show.go_at) {
      // The go instant on the app's wall clock, through the steady clock's offset to it now.
      const double ago =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - *show.go_at).count();
      run.steps.go = (real_now_then(shift, ago) - *show.moment) * 1000;
      const std::regex shown_in(R"(window shown in (\d+) ms)");
      for (const auto& event : show.events) {
        std::smatch m;
        if (std::regex_match(event, m, shown_in)) run.steps.shown = *run.steps.go + std::stod(m[1]);
      }
    }
  }
  if (probed && *probed == show.id) {
    const auto told = h.wait_for_call(
        calls_from,
        [](const PageEvent& e) {
          return e.command == "e2e_probe" && e.args.is_object() && e.args.contains("steps");
        },
        1s);
    if (told && show.moment) read_steps(told->args["steps"], *show.moment, shift, run.steps);
  }
  if (!show.made_ahead) run.note = "not made ahead";
  for (const auto& event : show.events) {
    if (event.starts_with("no end") || event.starts_with("cannot")) run.note = event;
  }
  const std::regex late(R"(show: hourly, \d\d:00 \((\d+\.\d+) s after its moment\))");
  const auto lines = app_log().all_lines();
  for (std::size_t i = std::min(log_from, lines.size()); i < lines.size(); ++i) {
    std::smatch m;
    const std::string message = lines[i].substr(lines[i].find(' ') + 1);
    if (std::regex_match(message, m, late)) run.lateness_ms = std::stod(m[1]) * 1000;
  }
  return run;
}

struct Frames {
  int callbacks = -1;
  int between = -1;
  double p99 = -1;
  double max = -1;
  std::vector<std::string> lines;
  std::string lost;           // where the frames no callback counted went
  std::vector<double> draws;  // ms, the view's draws into the window from the go to the end
  std::string note;
};

// Every video-frame callback's media time and presented count from the go to the end, told
// through the harness's probe command.
constexpr const char* kFrameProbe = R"js((() => {
  const v = document.getElementById('v');
  const seen = [];
  let told = false;
  const tell = () => {
    if (told) return;
    told = true;
    window.__skydriftBridge.invoke('e2e_probe', { n: 0, frames: seen });
  };
  const tick = (now, m) => {
    seen.push([m.mediaTime, m.presentedFrames]);
    v.requestVideoFrameCallback(tick);
  };
  v.addEventListener('ended', tell, { once: true });
  const go = window.go;
  window.go = () => {
    v.requestVideoFrameCallback(tick);
    return go();
  };
})())js";

// Frames of the file (60 a second, 797) that no callback's presented count covers: before
// the first callback, between callbacks, after the last; those between by region of the file.
std::string lost_frames(const nlohmann::json& seen) {
  if (!seen.is_array() || seen.empty()) return "no callbacks";
  const auto frame_of = [](const nlohmann::json& s) {
    return static_cast<long>(std::lround(s[0].get<double>() * 60));
  };
  long start = frame_of(seen[0]);
  long run = 0, hold = 0, late = 0;
  for (std::size_t i = 1; i < seen.size(); ++i) {
    const long frames = frame_of(seen[i]) - frame_of(seen[i - 1]);
    const long presented = seen[i][1].get<long>() - seen[i - 1][1].get<long>();
    const long lost = std::max(0L, frames - presented);
    const long at = frame_of(seen[i - 1]);
    (at >= 630 && at <= 730 ? hold : at > 760 ? late : run) += lost;
  }
  const long end = std::max(0L, 796 - frame_of(seen.back()));
  return fmt::format(
      "lost: {} before the first callback (its frame {}, presented count {}), {} in the run, "
      "{} in the hold, {} near the end, {} after the last callback (its frame {}); {} callbacks",
      start, frame_of(seen[0]), seen[0][1].get<long>(), run, hold, late, end, frame_of(seen.back()),
      seen.size());
}

// The show page in self-test mode, in a show window made as `Shows` makes one, played at once.
// Muted, so without the level meter: a show has none, and WebKitGTK's media clock runs about a
// second ahead of the picture while the meter's audio graph takes the sound, so the element ends
// and stops a few frames before the picture's last (here, with no sound device).
Frames self_test_page(AppHarness& h, bench::ViewDraws& draws, std::uint64_t id) {
  Frames frames;
  const auto monitor = h.shell().primary_monitor();
  if (!monitor) {
    frames.note = "no primary monitor";
    return frames;
  }
  const Rect place = plan_show_window(*monitor).place;
  const WebWindowSpec spec = skydrift::testing::show_window_spec(
      fmt::format("show-{}", id), fmt::format("index.html?id={}&selftest=1&ready=1&muted=1", id),
      place);
  const std::size_t mark = h.mark();
  if (auto made = h.shell().make_window(spec); !made) {
    frames.note = "window: " + made.error();
    return frames;
  }
  (void)h.shell().set_click_through(spec.label);
  // Made ahead, as a show of the schedule: loaded, the frame probe in, then shown and told to go.
  if (!h.wait_for_show_event(mark, id, "ready")) {
    frames.note = "no ready";
  } else {
    (void)h.shell().evaluate(spec.label, kFrameProbe);
  }
  (void)h.shell().show_overlay(spec.label, place);
  draws.start();
  (void)h.shell().evaluate(spec.label, "window.go && window.go()");
  const auto done = h.wait_for_show_done(mark, id);
  frames.draws = draws.stop();
  if (const auto told = h.wait_for_call(
          mark,
          [](const PageEvent& e) {
            return e.command == "e2e_probe" && e.args.is_object() && e.args.contains("frames");
          },
          2s)) {
    frames.lost = lost_frames(told->args["frames"]);
  }
  h.shell().destroy(spec.label);
  if (!done) {
    frames.note = "no show_done";
    return frames;
  }
  const auto& lines = done->args["lines"];
  if (done->args.contains("errors") && !done->args["errors"].empty()) {
    frames.note = "page errors: " + done->args["errors"].dump();
  }
  if (!lines.is_object() || !lines.contains("smooth") || !lines["smooth"].is_array()) {
    frames.note += " no smooth lines";
    return frames;
  }
  const std::regex shown(
      R"(shown frames \(requestVideoFrameCallback\): (\d+), interval mean [\d.]+ ms, p99 ([\d.]+) ms, max ([\d.]+) ms.*)");
  const std::regex between(
      R"(frames presented between callbacks \(not seen by the page\): (\d+).*)");
  for (const auto& line : lines["smooth"]) {
    if (!line.is_string()) continue;
    const std::string text = line.get<std::string>();
    std::smatch m;
    if (std::regex_match(text, m, shown)) {
      frames.callbacks = std::stoi(m[1]);
      frames.p99 = std::stod(m[2]);
      frames.max = std::stod(m[3]);
    } else if (std::regex_match(text, m, between)) {
      frames.between = std::stoi(m[1]);
    }
  }
  // Every line, for finding where frames go (start, hold or end).
  for (const auto& line : lines["smooth"]) {
    if (line.is_string()) frames.lines.push_back(line.get<std::string>());
  }
  if (lines.contains("page") && lines["page"].is_array() && lines["page"].size() > 2) {
    frames.note += " " + lines["page"][2].get<std::string>();
  }
  return frames;
}

// Each step's median over the runs that have it, in ms from the planned moment.
void print_steps(const std::vector<Steps>& runs) {
  const std::pair<const char*, std::optional<double> Steps::*> named[] = {
      {"go (the timer's play)", &Steps::go},
      {"window shown", &Steps::shown},
      {"go arrives in the page", &Steps::page_go},
      {"video play() called", &Steps::play},
      {"video play() resolved", &Steps::played},
      {"'playing'", &Steps::playing},
      {"first video-frame callback", &Steps::frame},
      {"its expected display time", &Steps::expected},
      {"first frame reported to the app", &Steps::reported},
  };
  fmt::print("steps to the first frame, ms from the planned moment (median of the runs):\n");
  for (const auto& [name, member] : named) {
    std::vector<double> values;
    for (const Steps& run : runs) {
      if (run.*member) values.push_back(*(run.*member));
    }
    if (values.empty()) {
      fmt::print("  {}: -\n", name);
      continue;
    }
    fmt::print("  {}: {:+.1f} ({} runs: {:+.1f})\n", name, median(values), values.size(),
               fmt::join(values, ", "));
  }
}

int figures(AppHarness& h, int runs, int frame_runs) {
  eventually([] { return web_engine_processes().empty(); }, 30s);
  std::this_thread::sleep_for(2s);
  const MemoryPoint start{h.facts().memory_sample(), h.facts().app_process_set().size()};
  const bench::ProcessWeight weight_before = bench::process_weight();
  const std::string files_before = bench::open_file_kinds();
  bench::ProcessWeight weight_after_first;
  std::vector<double> cpu;

  std::vector<double> first_frames;
  std::vector<Steps> steps;
  std::vector<double> lateness;
  std::vector<std::size_t> between_shows;
  std::vector<double> private_mb;
  MemoryPoint after_first;
  for (int i = 0; i < runs; ++i) {
    const Run run = scheduled_show(h);
    const MemoryPoint rest = memory_after_rest(h);
    if (i == 0) {
      after_first = rest;
      weight_after_first = bench::process_weight();
    }
    if (run.first_frame_ms) cpu.push_back(run.cpu_s);
    between_shows.push_back(rest.processes);
    private_mb.push_back(mb(rest.sample.private_bytes));
    if (run.first_frame_ms) first_frames.push_back(*run.first_frame_ms);
    steps.push_back(run.steps);
    if (run.lateness_ms) lateness.push_back(*run.lateness_ms);
    fmt::print(
        "show {}: first frame {} from the moment (the go {:.1f} ms ahead, its report {} after it), "
        "timer {} late; {:.1f} CPU-s; {} MB private 5 s after, {} process(es){}\n",
        i + 1, run.first_frame_ms ? fmt::format("{:+.1f} ms", *run.first_frame_ms) : "-",
        run.lead_ms, run.go_to_report_ms ? fmt::format("{:.1f} ms", *run.go_to_report_ms) : "-",
        run.lateness_ms ? fmt::format("{:.1f} ms", *run.lateness_ms) : "-", run.cpu_s,
        fmt::format("{:.1f}", mb(rest.sample.private_bytes)), rest.processes,
        run.note.empty() ? "" : "; " + run.note);
    std::fflush(stdout);
  }
  const MemoryPoint end{h.facts().memory_sample(), h.facts().app_process_set().size()};
  const bench::ProcessWeight weight_end = bench::process_weight();

  std::vector<Frames> frame_figures;
  bench::ViewDraws draws;
  for (int i = 0; i < frame_runs; ++i) {
    frame_figures.push_back(self_test_page(h, draws, 9001 + static_cast<std::uint64_t>(i)));
    eventually([] { return web_engine_processes().empty(); }, 30s);
  }

  fmt::print(
      "\nfirst frame against the planned moment (window made 3 s ahead), {} of {} runs: "
      "{:+.1f} ms; median {:+.1f} ms (goal: within 20 ms)\n",
      first_frames.size(), runs, fmt::join(first_frames, ", "), median(first_frames));
  fmt::print("timer lateness at the moment: median {:.1f} ms over {} runs\n", median(lateness),
             lateness.size());
  print_steps(steps);
  for (std::size_t i = 0; i < frame_figures.size(); ++i) {
    const Frames& f = frame_figures[i];
    if (f.callbacks < 0) {
      fmt::print("frames, self-test page {}: no figures ({})\n", i + 1, f.note);
      continue;
    }
    const int presented = f.callbacks >= 0 && f.between >= 0 ? f.callbacks + f.between : -1;
    fmt::print(
        "frames, self-test page {}: {} presented of 797 ({} callbacks + {} between), "
        "p99 interval {:.1f} ms, max {:.1f} ms (goal: >= 790 and <= 20 ms){}\n",
        i + 1, presented, f.callbacks, f.between, f.p99, f.max, f.note.empty() ? "" : ";" + f.note);
    const auto [draw_p50, draw_p99] = bench::interval_quantiles(f.draws);
    fmt::print("  drawn into the window: {} (interval p50 {:.1f} ms, p99 {:.1f} ms)\n",
               f.draws.size(), draw_p50, draw_p99);
    for (const auto& line : f.lines) fmt::print("  {}\n", line);
    if (!f.lost.empty()) fmt::print("  {}\n", f.lost);
  }
  fmt::print(
      "memory of the app (private): before the first show {:.1f} MB ({} process(es)); "
      "5 s after it {:.1f} MB ({}); after ten more {:.1f} MB ({}); across the ten {:+.1f} MB\n",
      mb(start.sample.private_bytes), start.processes, mb(after_first.sample.private_bytes),
      after_first.processes, mb(end.sample.private_bytes), end.processes,
      mb(end.sample.private_bytes) - mb(after_first.sample.private_bytes));
  fmt::print("processes of the app 5 s after each show: {} (goal: 1, no web engine process)\n",
             fmt::join(between_shows, ", "));
  fmt::print("private memory 5 s after each show: {:.1f} MB\n", fmt::join(private_mb, ", "));
  fmt::print(
      "threads of the app: before the first show {}, 5 s after it {}, after the last {}; "
      "open files {}, {}, {}\n",
      weight_before.threads, weight_after_first.threads, weight_end.threads, weight_before.fds,
      weight_after_first.fds, weight_end.fds);
  fmt::print("threads after the last show: {}\n", bench::thread_names());
  fmt::print("open files before the first show: {}\nopen files after the last show: {}\n",
             files_before, bench::open_file_kinds());

  // The lines scripts/bench --report reads.
  std::vector<double> presented;
  std::vector<double> p99;
  std::vector<double> drawn;
  for (const Frames& f : frame_figures) {
    if (f.callbacks < 0 || f.between < 0) continue;
    presented.push_back(f.callbacks + f.between);
    p99.push_back(f.p99);
    drawn.push_back(static_cast<double>(f.draws.size()));
  }
  std::vector<double> off;
  off.reserve(first_frames.size());
  for (double v : first_frames) off.push_back(std::abs(v));
  std::sort(off.begin(), off.end());
  const double p95 = off.empty() ? 0 : off[std::min(off.size() - 1, off.size() * 95 / 100)];
  fmt::print("figure app.shows {}\n", runs);
  fmt::print("figure app.private_mb_over_idle {:.1f}\n",
             mb(end.sample.private_bytes) - mb(start.sample.private_bytes));
  fmt::print("figure app.dirty_mb_over_idle {:.1f}\n",
             weight_end.dirty_mb - weight_before.dirty_mb);
  fmt::print("figure app.threads_over_idle {}\n", weight_end.threads - weight_before.threads);
  fmt::print("figure app.fds_over_idle {}\n", weight_end.fds - weight_before.fds);
  fmt::print("figure app.show_cpu_s {:.1f}\n", median(cpu));
  fmt::print("figure app.frames_presented {:.0f}\n", median(presented));
  fmt::print("figure app.frame_p99_ms {:.1f}\n", median(p99));
  fmt::print("figure app.view_draws {:.0f}\n", median(drawn));
  fmt::print("figure app.first_frame_median_ms {:+.1f}\n", median(first_frames));
  fmt::print("figure app.first_frame_p95_abs_ms {:.1f}\n", p95);
  return 0;
}

}  // namespace
}  // namespace skydrift::show_e2e

int main(int argc, char** argv) {
  using namespace skydrift::show_e2e;
  const int runs = argc > 1 ? std::max(2, std::atoi(argv[1])) : 11;
  const int frame_runs = argc > 2 ? std::max(0, std::atoi(argv[2])) : 3;
  skydrift::testing::PlainDesktop desktop;
  if (auto started = desktop.start(); !started) {
    fmt::print(stderr, "{}\n", started.error());
    return 1;
  }
  desktop.export_variables();
  const int result = AppHarness::run([&](AppHarness& h) { return figures(h, runs, frame_runs); });
  desktop.stop();
  // Workers of the app may still be finishing: no static destructor runs under them.
  std::fflush(nullptr);
  std::_Exit(result);
}
