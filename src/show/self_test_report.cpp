/*
 * Turns the record of a finished self-test show and the facts gathered at its end into one plain
 * text. self_test_report collects lines section by section in a single vector, and the order of
 * the pushes is the order of the report. What the page itself reported comes in through
 * page_lines, the panel and tray part through panel_section, and the names of system facilities
 * through ReportWords. Nothing here measures or waits: a value that never came is printed as a
 * dash or a sentence, or its line is left out.
 */
#include "show/self_test_report.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "sys/samples.hpp"

namespace skydrift {

namespace {

using Json = nlohmann::json;

// Rounds to whole milliseconds, so 412.6 reads "413 ms". The caller picks the text for an absent
// value, which lets "never measured" look different from 0 ms.
std::string ms_or(const std::optional<double>& ms, const char* missing) {
  return ms ? fmt::format("{:.0f} ms", *ms) : std::string(missing);
}

const char* on_off(bool on) {
  return on ? "on" : "off";
}
const char* yes_no(bool yes) {
  return yes ? "yes" : "no";
}

std::string size_at(const std::optional<Rect>& r) {
  if (!r) return "-";
  return fmt::format("{}x{} px at ({}, {})", r->width, r->height, r->x, r->y);
}

// An unknown style gives an empty string, so the tray line then shows the style with empty
// brackets instead of failing.
std::string style_description(const std::string& style, const ReportWords& words) {
  if (style == "tight") return "A: silhouette, edge to edge";
  if (style == "tall") return "B: taller, bigger wheels";
  if (style == "plate") return "C: on a dark plate";
  if (style == "mono") return std::string(words.mono_icon);
  return "";
}

// Numbers outside the list still get a word, so each entry in the put-back list has a label.
std::string event_name(std::uint32_t event) {
  switch (event) {
    case 3:
      return "foreground";
    case 4:
      return "menu start";
    case 5:
      return "menu end";
    case 6:
      return "popup menu start";
    case 7:
      return "popup menu end";
    case 8:
      return "capture start";
    case 9:
      return "capture end";
    default:
      return "event";
  }
}

// Shell events are counted from the moment the window is shown, which can be before the first
// frame, so the time may be negative: 0.25 s before that frame reads "-0.25 s". Without a first
// frame there is no zero point, hence the question mark.
std::string put_back_time(ShowInstant at, const std::optional<ShowInstant>& first_frame) {
  if (!first_frame) return "?";
  const double s = std::chrono::duration<double>(at - *first_frame).count();
  return s >= 0 ? fmt::format("{:.2f} s", s) : fmt::format("-{:.2f} s", -s);
}

void panel_section(std::vector<std::string>& out, const PanelReportFacts& p,
                   const TrayReportFacts& tray, const ReportWords& words) {
  // When the theme could not be read, apps_theme_dark is ignored and the line says light, together
  // with the reason.
  if (p.apps_theme_unread) {
    out.push_back(fmt::format("theme: light, the fallback: {} could not be read ({}); fonts: {}",
                              words.app_theme, *p.apps_theme_unread, p.fonts.dump()));
  } else {
    out.push_back(fmt::format("theme: {} ({}); fonts: {}", p.apps_theme_dark ? "dark" : "light",
                              words.app_theme, p.fonts.dump()));
  }
  // words.login_item is itself a format pattern that takes the place as its argument. It is known
  // only at run time, hence fmt::runtime: a malformed pattern is not caught by the compiler but
  // throws while the report is built.
  out.push_back(fmt::format(
      "settings: {} (mode {}, switch {}, work {} + break {}, random {}-{}, mute {}); Open at "
      "login: the switch {}, {} {}",
      p.settings_kept ? "settings.json kept" : "no settings.json yet", p.mode, on_off(p.enabled),
      p.work, p.brk, p.random_from, p.random_to, on_off(p.muted), on_off(p.open_at_login),
      fmt::format(fmt::runtime(words.login_item), p.login_item_place),
      p.login_item_present ? "present" : "ABSENT"));
  if (!p.layout.is_null()) out.push_back("last open, as the page saw it: " + p.layout.dump());
  if (!p.last_place.empty()) out.push_back("last place: " + p.last_place);
  out.push_back(fmt::format(
      "opened since the launch: {} (each makes its window anew; cold = {} was not running)",
      p.records.size(), words.web_engine));
  if (p.records.empty())
    out.emplace_back("open it a few times with a left click before the self-test");
  // n numbers the opens from 1 in record order; cold counts only the opens that enter the low-high
  // range below.
  std::size_t n = 0, cold = 0;
  double low = 0, high = 0;
  for (const auto& r : p.records) {
    out.push_back(fmt::format(
        "open {} ({}, {}): window made {}, page ready {:.0f} ms, window shown {:.0f} ms, first "
        "frame painted {} after the {}; focus {}",
        ++n, r.source, r.cold ? "cold" : fmt::format("{} running", words.web_engine),
        ms_or(r.made_ms, "-"), r.ready_ms, r.shown_ms, ms_or(r.painted_ms, "-"),
        r.source == "click" ? "click" : "request",
        r.focus_taken
            ? std::string("taken")
            : fmt::format("NOT taken ({}: a click outside still closes it)", words.focus_refused)));
    // Only cold opens with a painted first frame count. The first one sets both ends, because the
    // starting 0 would otherwise win every min. Cold opens painted at 900 and 640 ms give "640-900
    // ms"; a cold open that never painted is missing from the count too.
    if (r.cold && r.painted_ms) {
      low = cold == 0 ? *r.painted_ms : std::min(low, *r.painted_ms);
      high = cold == 0 ? *r.painted_ms : std::max(high, *r.painted_ms);
      ++cold;
    }
  }
  if (cold > 0) {
    out.push_back(fmt::format(
        "cold opens ({} unloaded before): {} of {}, click -> first frame {:.0f}-{:.0f} ms",
        words.web_engine, cold, p.records.size(), low, high));
  } else {
    out.push_back(fmt::format("cold opens ({} unloaded before): 0 of {}", words.web_engine,
                              p.records.size()));
  }
  out.push_back(fmt::format("tray icon: variant {} ({}); slot {} px at {} dpi; {} taskbar; now {}",
                            tray.style, style_description(tray.style, words), tray.slot, tray.dpi,
                            tray.taskbar_light ? "light" : "dark", tray.icon_text.value_or("-")));
}

}  // namespace

// The page's report is checked for shape at each level, so a null, an empty object or a value of
// the wrong type yields an empty list rather than a json exception. Elements that are not strings
// are skipped and the rest keep their order.
std::vector<std::string> page_lines(const Json& lines, const char* key) {
  std::vector<std::string> out;
  if (!lines.is_object()) return out;
  const auto it = lines.find(key);
  if (it == lines.end() || !it->is_array()) return out;
  for (const auto& element : *it)
    if (element.is_string()) out.push_back(element.get<std::string>());
  return out;
}

std::string self_test_report(const SelfTestReportInput& in) {
  const Show& show = in.show;
  // A null pointer falls back to the Windows words, the same default the input struct starts with.
  const ReportWords& words = in.words ? *in.words : windows_report_words();
  // The "page" lines are split: the first goes into the heading, the others follow the window
  // styles further down.
  const auto page = page_lines(in.lines, "page");
  std::vector<std::string> out;
  const auto add = [&out](const std::vector<std::string>& more) {
    out.insert(out.end(), more.begin(), more.end());
  };
  out.push_back("Skydrift self-test, build " + in.build_identity);
  out.push_back(fmt::format("{}: {}", words.system_label, in.windows_version));
  out.push_back(fmt::format("{}: {}", words.web_engine_label,
                            in.web_engine_version
                                ? *in.web_engine_version
                                : fmt::format("unknown ({})", in.web_engine_version.error())));
  if (!page.empty()) out.push_back(page.front());

  out.emplace_back();
  out.push_back(fmt::format("[{} unloaded: the app's processes, memory and CPU with no window]",
                            words.web_engine));
  add(show.pre_show_lines);

  out.emplace_back();
  // The 3 is a constant of this sentence; no field of the show record feeds it.
  out.push_back(fmt::format(
      "[a show the way the schedule plays one: its window made {} s before the moment]", 3));
  // Shows::begin counts the app's processes before this show's window is made, and a count below 2
  // is read as the web engine not running yet.
  out.push_back(fmt::format(
      "window made {} ({}), the page ready (video loaded) {} from the start "
      "of making it",
      ms_or(show.window_made_ms, "-"),
      show.app_processes_at_start < 2 ? fmt::format("cold: {} was not running", words.web_engine)
                                      : fmt::format("{} was running", words.web_engine),
      ms_or(show.page_ready_ms, "- (never)")));
  // Both values are wall-clock seconds, and the sign is kept: a frame at 100.25 against a moment
  // of 100.00 reads "+250 ms", and a negative number means the frame came early.
  if (show.first_frame_wall && show.moment) {
    out.push_back(fmt::format("first frame {:+.0f} ms from the moment planned",
                              (*show.first_frame_wall - *show.moment) * 1000));
  } else {
    out.emplace_back("first frame against the moment: no frame came");
  }
  // go_lead is in seconds. A go_lead_shows of 0 marks the assumed lead, used until Shows has
  // measured a first frame of its own.
  if (show.go_lead) {
    out.push_back(fmt::format(
        "told to go {:.0f} ms before the moment, the schedule's lead (go to first frame: {})",
        *show.go_lead * 1000,
        show.go_lead_shows == 0
            ? std::string("assumed, no show of the schedule measured yet")
            : fmt::format("the median of the last {} shows of the schedule", show.go_lead_shows)));
  }

  out.emplace_back();
  out.emplace_back("[panel]");
  panel_section(out, in.panel, in.tray, words);

  out.emplace_back();
  out.emplace_back("[screen and window]");
  add(show.screen_lines);
  // The rectangle at the end stands beside the planned one, so a window that was moved or resized
  // during the show can be told from the two.
  out.push_back(
      fmt::format("window: {} (planned {})", size_at(in.window_rect_at_end), size_at(show.place)));
  const std::uint32_t ex = in.ex_style;
  out.push_back(
      fmt::format("ex-style 0x{:08X} (tool window {}, no-activate {}, topmost {}, click-through "
                  "{}, layered {})",
                  ex, yes_no(ex & kExToolWindow), yes_no(ex & kExNoActivate),
                  yes_no(ex & kExTopmost), yes_no(ex & kExTransparent), yes_no(ex & kExLayered)));
  // The size test also protects begin() + 1, which would step past the end of an empty list.
  if (page.size() > 1) out.insert(out.end(), page.begin() + 1, page.end());

  out.emplace_back();
  out.emplace_back("[smoothness]");
  add(page_lines(in.lines, "smooth"));
  if (show.first_frame_ms) {
    out.push_back(
        fmt::format("Play -> first frame: {:.0f} ms {}", show.first_frame_ms->second,
                    show.made_ahead ? "from Play (the window ready)" : "from the window's start"));
  } else {
    out.emplace_back("Play -> first frame: no frame came");
  }
  // CPU use is a difference between two samples, so the line needs both the one taken at the first
  // frame and the one at the end.
  if (show.cpu_at_first_frame && in.cpu_at_end) {
    const CpuSample& a = *show.cpu_at_first_frame;
    const CpuSample& b = *in.cpu_at_end;
    const double one_core = cpu_percent_of_one_core(a, b);
    // Keeps a processor count of 0 out of the share of all cores and out of the text.
    const std::uint32_t processors = std::max(1u, in.processors);
    out.push_back(fmt::format(
        "cpu over {:.1f} s of the show: app + {} ({} processes) {:.0f}% of one core = "
        "{:.1f}% of {}; whole system {:.0f}%",
        b.instant - a.instant, words.web_engine, b.processes, one_core,
        percent_of_all_cores(one_core, processors), processors, system_cpu_percent(a, b)));
  }

  out.emplace_back();
  out.emplace_back("[over the taskbar: on the shell's events, no timer]");
  out.push_back(fmt::format("shell events during the show: {}; put back over the taskbar: {}",
                            show.shell_events, show.put_back.size()));
  if (!show.put_back.empty()) {
    std::string joined;
    for (const auto& [at, event] : show.put_back) {
      if (!joined.empty()) joined += ", ";
      joined += fmt::format("{} ({})", put_back_time(at, show.first_frame_at), event_name(event));
    }
    out.push_back("put back at (seconds from the first frame): " + joined);
  }
  // Unset means the question was never answered, so no line is written instead of a "no".
  if (show.taskbar_over_car) {
    out.push_back(fmt::format("the taskbar over the car at the pause's screenshot: {}",
                              *show.taskbar_over_car ? "YES" : "no"));
  }

  out.emplace_back();
  out.emplace_back("[sound]");
  add(page_lines(in.lines, "sound"));

  out.emplace_back();
  out.emplace_back("[transparency: screen pixels in the pause against the desktop before]");
  // The verdict stands in only when there are no detail lines; it starts as kNoPauseScreenshot, so
  // a show without that screenshot still says why.
  if (show.transparency_lines.empty()) out.push_back("verdict: " + show.transparency_verdict);
  add(show.transparency_lines);

  out.emplace_back();
  out.emplace_back("[events of this show]");
  add(show.events);
  for (const auto& error : in.errors) out.push_back("page error: " + error);
  if (in.errors.empty()) out.emplace_back("page errors: none");

  out.emplace_back();
  out.push_back(fmt::format("[modes: the schedule, its counters, {}]", words.events));
  add(in.schedule_lines);

  // The smaller of the log's size and kReportLogLines. With 350 lines the copy starts at index
  // 150; with 12 it takes all 12. Without the min, stepping back 200 from the end of a short log
  // would leave the vector.
  const std::size_t kept = std::min(in.log_lines.size(), kReportLogLines);
  out.emplace_back();
  out.push_back(fmt::format("[the app's log since the launch: the last {} lines]", kept));
  out.insert(out.end(), in.log_lines.end() - static_cast<std::ptrdiff_t>(kept), in.log_lines.end());

  std::string text;
  for (const auto& line : out) text += line + "\n";
  return text;
}

}  // namespace skydrift
