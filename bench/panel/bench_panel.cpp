// The panel's open, printed (never a pass or a fail): on a virtual desktop of its own with the
// app in this process as its executable builds it, a left click on the tray icon (xdotool) to
// the page's `panel_painted`, and to the drawn page on the screen (the compositor's picture,
// sampled), over several rounds of
//  - a cold open (no web engine process of the app running),
//  - a warm open (a hidden web window of the app keeps the engine up, as a show made ahead does),
//  - and the anchors: bare WebKitGTK views made in this process, shown at once, loading from
//    the app's own skydrift://app/ scheme a trivial page (to its first animation frame and to
//    its text on the screen), and the panel page itself (panel.html with its sheets and script
//    from the bundle, the desktop's font as the app gives it, and a stand-in bridge that
//    answers panel_hello with one state and panel_ready with painted, to its panel_painted and
//    to its green on the screen).
// The goals: a cold open at most 1.15 times the bare panel page's, at most 1.5 times the
// trivial page's, and under 500 ms.
//   bench_panel [ROUNDS]   (default 7)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fmt/core.h>
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "linux_app.hpp"
#include "main/settings.hpp"
#include "panel/panel.hpp"
#include "panel/state_object.hpp"
#include "platform/linux/shell/app_scheme.hpp"
#include "platform/linux/shell/assets.hpp"
#include "platform/linux/shell/desktop_font.hpp"
#include "support/eventually.hpp"
#include "support/plain_desktop.hpp"
#include "support/processes.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using skydrift::testing::eventually;

constexpr auto kPatience = std::chrono::milliseconds(30s);

double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// What the harness sees of the app: its handle after setup and the panel's page calls.
struct Watch {
  std::mutex mutex;
  std::condition_variable changed;
  skydrift::App* app = nullptr;
  struct Call {
    std::string label;
    std::string command;
    Clock::time_point at;
  };
  std::vector<Call> calls;
  std::optional<Clock::time_point> bare_painted;
  std::optional<Clock::time_point> bare_hello;  // the bare panel page's panel_hello

  std::size_t mark() {
    std::lock_guard lock(mutex);
    return calls.size();
  }
  // The first call of `command` (from the window `label` when one is given) after `from`.
  std::optional<Clock::time_point> wait_call(std::size_t from, const std::string& command,
                                             const std::string& label = {}) {
    std::unique_lock lock(mutex);
    std::optional<Clock::time_point> at;
    changed.wait_for(lock, kPatience, [&] {
      for (std::size_t i = from; i < calls.size() && !at; ++i) {
        if (calls[i].command == command && (label.empty() || calls[i].label == label))
          at = calls[i].at;
      }
      return at.has_value();
    });
    return at;
  }
};

Watch& watch() {
  static Watch w;
  return w;
}

// ---- X: the app's tray icon ----

std::optional<long> pid_of(Display* x, Window w) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<long> pid;
  if (XGetWindowProperty(x, w, XInternAtom(x, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                         &type, &format, &count, &after, &data) == Success &&
      data && count == 1 && format == 32) {
    pid = *reinterpret_cast<long*>(data);
  }
  if (data) XFree(data);
  return pid;
}

struct Spot {
  int x = 0, y = 0;
};

std::optional<Spot> icon_centre(Display* x, Window under, int depth = 0) {
  Window root = None, parent = None, *children = nullptr;
  unsigned int count = 0;
  if (depth > 5 || !XQueryTree(x, under, &root, &parent, &children, &count)) return std::nullopt;
  std::vector<Window> list(children, children + count);
  if (children) XFree(children);
  for (Window child : list) {
    XWindowAttributes a{};
    if (pid_of(x, child) == getpid() && XGetWindowAttributes(x, child, &a) &&
        a.map_state == IsViewable && a.width <= 64 && a.height <= 64) {
      int rx = 0, ry = 0;
      Window ignored = None;
      XTranslateCoordinates(x, child, DefaultRootWindow(x), 0, 0, &rx, &ry, &ignored);
      return Spot{rx + a.width / 2, ry + a.height / 2};
    }
    if (auto found = icon_centre(x, child, depth + 1)) return found;
  }
  return std::nullopt;
}

int ignore_x_errors(Display*, XErrorEvent*) {
  return 0;
}

bool xdotool(const std::string& args) {
  return std::system(("xdotool " + args).c_str()) == 0;
}

// Whether the screen shows, somewhere in `r`, a pixel that `wanted` accepts (red, green, blue).
template <typename Accept>
bool screen_shows(Display* x, skydrift::Rect r, Accept wanted) {
  XImage* image =
      XGetImage(x, DefaultRootWindow(x), r.x, r.y, r.width, r.height, AllPlanes, ZPixmap);
  if (!image) return false;
  bool seen = false;
  for (std::uint32_t row = 0; row < r.height && !seen; row += 2) {
    for (std::uint32_t col = 0; col < r.width; col += 2) {
      const unsigned long p = XGetPixel(image, static_cast<int>(col), static_cast<int>(row));
      if (wanted((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF)) {
        seen = true;
        break;
      }
    }
  }
  XDestroyImage(image);
  return seen;
}

// The panel page's green (the switch, Start): the drawn page, never its bare background.
bool panel_green(unsigned long r, unsigned long g, unsigned long b) {
  return r == 0x34 && g == 0xC7 && b == 0x59;
}

// The bare page's black text.
bool dark_text(unsigned long r, unsigned long g, unsigned long b) {
  return r < 0x40 && g < 0x40 && b < 0x40;
}

constexpr skydrift::Rect kBarePlace{40, 40, 344, 506};

bool engine_gone() {
  return eventually([] { return skydrift::testing::web_engine_processes(getpid()).empty(); },
                    kPatience);
}

// ---- the bare view ----

constexpr std::string_view kBarePage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><script src=\"bare.js\"></script>"
    "</head><body><p>Skydrift</p></body></html>";
// The same with the panel's font stacks in its sizes and weights, none of whose first families a
// Linux machine has: what the engine itself spends on looking them up.
constexpr std::string_view kFontsPage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><link rel=\"stylesheet\" "
    "href=\"bare.css\"><script src=\"bare.js\"></script></head><body><p>Skydrift</p>"
    "<p class=\"a\">Skydrift</p><p class=\"b\">Skydrift</p><p class=\"c\">Skydrift</p>"
    "<p class=\"t\">25:00</p><button>Start</button><input value=\"25\"></body></html>";
constexpr std::string_view kFontsSheet =
    "html { font-family: \"Segoe UI Variable Text\", \"Segoe UI Variable\", \"Segoe UI\", "
    "system-ui, sans-serif; line-height: 1.2; font-size: 13px }"
    " button, input { font: inherit } .a { font-size: 17px; font-weight: 700 }"
    " .b { font-size: 16px } .c { font-size: 13px; font-weight: 600 }"
    " .t { font-family: \"Segoe UI Variable Display\", \"Segoe UI Variable Text\", "
    "\"Segoe UI Variable\", \"Segoe UI\", system-ui, sans-serif; font-size: 30px; "
    "font-weight: 600 }";
constexpr std::string_view kBareScript =
    "addEventListener('DOMContentLoaded', () => requestAnimationFrame(() =>"
    " window.webkit.messageHandlers.bare.postMessage('painted')));";
// The panel page's bridge without the app: every call posted by its name, answered with null.
constexpr const char* kStandInBridge =
    "(() => { const channel = window.webkit.messageHandlers.bare;"
    " const invoke = (command) => { channel.postMessage(String(command));"
    " return Promise.resolve(null); };"
    " Object.defineProperty(window, '__skydriftBridge', { value: Object.freeze({ invoke }) });"
    " })();";

enum class BarePage { trivial, fonts, panel };

skydrift::linux_shell::Asset text_asset(std::string_view text, const char* type) {
  return {nullptr, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, type};
}

struct BareView {
  WebKitWebContext* context = nullptr;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  BarePage page = BarePage::trivial;
};

void evaluate(WebKitWebView* view, const std::string& script) {
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

// The state the stand-in bridge pushes: the app's own object for default settings.
std::string bare_state() {
  skydrift::PanelFacts facts;
  facts.next_hour = "15:00";
  return skydrift::panel_state_object(skydrift::Settings{}, facts).dump();
}

void on_bare_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  const auto now = Clock::now();
  const auto& bare = *static_cast<BareView*>(data);
  if (bare.page == BarePage::panel) {
    // The app's handshake, answered at once: hello gets the state, ready gets painted.
    char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    const std::string command = text ? text : "";
    g_free(text);
    if (command == "panel_hello") {
      {
        std::lock_guard lock(watch().mutex);
        if (!watch().bare_hello) watch().bare_hello = now;
      }
      evaluate(bare.view, fmt::format("window.render({}, 1)", bare_state()));
      return;
    }
    if (command == "panel_ready") {
      evaluate(bare.view, "window.painted && window.painted(1)");
      return;
    }
    if (command != "panel_painted") return;
  }
  {
    std::lock_guard lock(watch().mutex);
    if (!watch().bare_painted) watch().bare_painted = now;
  }
  watch().changed.notify_all();
}

const char* bare_uri(BarePage page) {
  switch (page) {
    case BarePage::trivial:
      return "skydrift://app/bare.html";
    case BarePage::fonts:
      return "skydrift://app/fonts.html";
    case BarePage::panel:
      return "skydrift://app/panel.html";
  }
  return "";
}

// Main thread: a window of the panel's size with a view of the bare page, shown at once.
void open_bare(BareView& bare, BarePage page) {
  bare.page = page;
  bare.context = webkit_web_context_new_ephemeral();
  webkit_web_context_set_cache_model(bare.context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  skydrift::linux_shell::register_app_scheme(
      bare.context,
      [](std::string_view name) -> std::expected<skydrift::linux_shell::Asset, std::string> {
        if (name == "bare.html") return text_asset(kBarePage, "text/html");
        if (name == "bare.js") return text_asset(kBareScript, "text/javascript");
        if (name == "fonts.html") return text_asset(kFontsPage, "text/html");
        if (name == "bare.css") return text_asset(kFontsSheet, "text/css");
        return skydrift::linux_shell::page_asset(name);
      });
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (page == BarePage::panel) {
    WebKitUserScript* bridge =
        webkit_user_script_new(kStandInBridge, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, bridge);
    webkit_user_script_unref(bridge);
    skydrift::linux_shell::add_desktop_font(content);
  }
  webkit_user_content_manager_register_script_message_handler(content, "bare");
  g_signal_connect(content, "script-message-received::bare", G_CALLBACK(on_bare_message), &bare);
  bare.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(bare.window), FALSE);
  gtk_window_move(GTK_WINDOW(bare.window), kBarePlace.x, kBarePlace.y);
  gtk_window_set_default_size(GTK_WINDOW(bare.window), 344, 506);
  WebKitSettings* settings = webkit_settings_new();
  // The panel page is drawn as the app draws its panel, in software: on the composited path the
  // engine gives the first frame of this page without a GPU only 100 to 500 ms later.
  if (page == BarePage::panel) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  auto* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", bare.context,
                                   "user-content-manager", content, "settings", settings, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  bare.view = view;
  gtk_container_add(GTK_CONTAINER(bare.window), GTK_WIDGET(view));
  webkit_web_view_load_uri(view, bare_uri(page));
  gtk_widget_show_all(bare.window);
}

void close_bare(BareView& bare) {
  if (bare.window) gtk_widget_destroy(bare.window);
  if (bare.context) g_object_unref(bare.context);
  bare = {};
}

// ---- the rounds ----

struct Open {
  std::optional<double> click_to_painted_ms;
  std::optional<double> click_to_seen_ms;      // the drawn page on the screen
  std::optional<skydrift::OpenRecord> record;  // the app's own steps, from its click
  std::optional<double> hello_ms;              // click to the page's first command
};

std::optional<skydrift::OpenRecord> last_record(skydrift::App& app) {
  auto* panel = app.state().try_get<skydrift::Panel>();
  if (!panel) return std::nullopt;
  std::lock_guard lock(panel->mutex);
  if (panel->records.empty()) return std::nullopt;
  return panel->records.back();
}

Open open_once(Display* x, skydrift::App& app) {
  Open open;
  const std::optional<Spot> icon = icon_centre(x, DefaultRootWindow(x));
  if (!icon || !xdotool(fmt::format("mousemove {} {}", icon->x, icon->y))) return open;
  const std::size_t mark = watch().mark();
  // Pressed from here rather than by a spawned xdotool, whose start is no part of the open.
  const auto clicked = Clock::now();
  if (!XTestFakeButtonEvent(x, 1, True, CurrentTime) ||
      !XTestFakeButtonEvent(x, 1, False, CurrentTime)) {
    return open;
  }
  XFlush(x);
  // The screen is sampled from the click on, at the panel's place once the app knows it.
  auto* panel = app.state().try_get<skydrift::Panel>();
  const auto give_up = Clock::now() + kPatience;
  while (panel && Clock::now() < give_up) {
    std::optional<skydrift::Rect> place;
    {
      std::lock_guard lock(panel->mutex);
      if (panel->shown) place = panel->rect;
    }
    if (place && screen_shows(x, *place, panel_green)) {
      open.click_to_seen_ms = ms(Clock::now() - clicked);
      break;
    }
    std::this_thread::sleep_for(1ms);
  }
  const auto painted = watch().wait_call(mark, "panel_painted");
  if (!painted) return open;
  open.click_to_painted_ms = ms(*painted - clicked);
  if (auto hello = watch().wait_call(mark, "panel_hello")) open.hello_ms = ms(*hello - clicked);
  // Closed with a click on the desktop; its page says goodbye as its window goes.
  const std::size_t closing = watch().mark();
  xdotool("mousemove 200 200 click 1");
  watch().wait_call(closing, "panel_bye");
  // Read after the bye: the app has taken the painted call by then.
  open.record = last_record(app);
  // A click within 300 ms of a hide would be taken for the one that hid it.
  std::this_thread::sleep_for(400ms);
  return open;
}

struct Bare {
  std::optional<double> painted_ms, seen_ms;
  std::optional<double> hello_ms;  // the panel page's panel_hello
};

Bare bare_once(Display* x, skydrift::App& app, BarePage page) {
  BareView bare;
  {
    std::lock_guard lock(watch().mutex);
    watch().bare_painted.reset();
    watch().bare_hello.reset();
  }
  const auto started = Clock::now();
  app.ports().shell.run_on_main([&bare, page] { open_bare(bare, page); });
  Bare figures;
  const auto give_up = Clock::now() + kPatience;
  while (Clock::now() < give_up) {
    if (page == BarePage::panel ? screen_shows(x, kBarePlace, panel_green)
                                : screen_shows(x, kBarePlace, dark_text)) {
      figures.seen_ms = ms(Clock::now() - started);
      break;
    }
    std::this_thread::sleep_for(1ms);
  }
  std::optional<Clock::time_point> painted;
  {
    std::unique_lock lock(watch().mutex);
    watch().changed.wait_for(lock, kPatience, [] { return watch().bare_painted.has_value(); });
    painted = watch().bare_painted;
    if (watch().bare_hello) figures.hello_ms = ms(*watch().bare_hello - started);
  }
  std::mutex done_mutex;
  std::condition_variable done_cv;
  bool done = false;
  app.ports().shell.run_on_main([&] {
    close_bare(bare);
    std::lock_guard lock(done_mutex);
    done = true;
    done_cv.notify_all();
  });
  std::unique_lock lock(done_mutex);
  done_cv.wait(lock, [&] { return done; });
  if (painted) figures.painted_ms = ms(*painted - started);
  return figures;
}

struct Series {
  std::vector<double> values;
  void add(std::optional<double> v) {
    if (v) values.push_back(*v);
  }
  double median() const {
    if (values.empty()) return -1;
    auto v = values;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }
  double min() const {
    return values.empty() ? -1 : *std::min_element(values.begin(), values.end());
  }
  double max() const {
    return values.empty() ? -1 : *std::max_element(values.begin(), values.end());
  }
};

void print_series(const char* name, const Series& s) {
  std::printf("%s n=%zu median_ms=%.0f min_ms=%.0f max_ms=%.0f\n", name, s.values.size(),
              s.median(), s.min(), s.max());
}

int scenario(int rounds) {
  Display* x = (XSetErrorHandler(ignore_x_errors), XOpenDisplay(nullptr));
  if (!x) return 1;
  skydrift::App* app = nullptr;
  {
    std::unique_lock lock(watch().mutex);
    watch().changed.wait_for(lock, kPatience, [] { return watch().app != nullptr; });
    app = watch().app;
  }
  if (!app ||
      !eventually([&] { return icon_centre(x, DefaultRootWindow(x)).has_value(); }, kPatience)) {
    std::fprintf(stderr, "no app or no tray icon\n");
    return 1;
  }
  skydrift::WebWindowSpec keeper;
  keeper.label = "keeper";
  keeper.url = "panel.html";
  keeper.title = "Skydrift";
  keeper.width = 344;
  keeper.height = 506;
  keeper.hidden = true;
  keeper.frameless = true;
  Series cold_seen, warm_seen, bare_seen, fonts_painted, fonts_seen, page_painted, page_seen,
      page_hello;
  Series cold, warm, bare, cold_app, cold_hello, cold_made, cold_ready, cold_shown;
  // From panel_hello to panel_painted: the handshake, and for the app the placing, the map and
  // the first frame after it.
  Series cold_tail, page_tail;
  const auto tail = [](std::optional<double> painted, std::optional<double> hello) {
    return painted && hello ? std::optional(*painted - *hello) : std::nullopt;
  };
  for (int round = 1; round <= rounds; ++round) {
    engine_gone();
    const Bare b = bare_once(x, *app, BarePage::trivial);
    bare.add(b.painted_ms);
    bare_seen.add(b.seen_ms);
    engine_gone();
    const Bare f = bare_once(x, *app, BarePage::fonts);
    fonts_painted.add(f.painted_ms);
    fonts_seen.add(f.seen_ms);
    engine_gone();
    const Bare p = bare_once(x, *app, BarePage::panel);
    page_painted.add(p.painted_ms);
    page_seen.add(p.seen_ms);
    page_hello.add(p.hello_ms);
    page_tail.add(tail(p.painted_ms, p.hello_ms));
    engine_gone();
    const Open c = open_once(x, *app);
    cold.add(c.click_to_painted_ms);
    cold_seen.add(c.click_to_seen_ms);
    cold_hello.add(c.hello_ms);
    cold_tail.add(tail(c.click_to_painted_ms, c.hello_ms));
    if (c.record && c.record->cold) {
      cold_app.add(c.record->painted_ms);
      cold_made.add(c.record->made_ms);
      cold_ready.add(c.record->ready_ms);
      cold_shown.add(c.record->shown_ms);
    }
    engine_gone();
    const std::size_t keeping = watch().mark();
    if (auto made = app->ports().shell.make_window(keeper); !made) {
      std::fprintf(stderr, "keeper: %s\n", made.error().c_str());
      continue;
    }
    // The keeper's page has run once its panel_hello came (the app ignores it).
    watch().wait_call(keeping, "panel_hello", keeper.label);
    const Open w = open_once(x, *app);
    warm.add(w.click_to_painted_ms);
    warm_seen.add(w.click_to_seen_ms);
    app->ports().shell.destroy(keeper.label);
    const auto v = [](std::optional<double> d) { return d.value_or(-1); };
    std::printf(
        "round=%d bare: painted=%.0f seen=%.0f | with fonts: painted=%.0f seen=%.0f | panel page: "
        "painted=%.0f seen=%.0f hello=%.0f | cold: "
        "painted=%.0f seen=%.0f (app: made=%.0f "
        "ready=%.0f shown=%.0f painted=%.0f; hello=%.0f) | warm: painted=%.0f seen=%.0f\n",
        round, v(b.painted_ms), v(b.seen_ms), v(f.painted_ms), v(f.seen_ms), v(p.painted_ms),
        v(p.seen_ms), v(p.hello_ms), v(c.click_to_painted_ms), v(c.click_to_seen_ms),
        c.record ? v(c.record->made_ms) : -1, c.record ? c.record->ready_ms : -1,
        c.record ? c.record->shown_ms : -1, c.record ? v(c.record->painted_ms) : -1, v(c.hello_ms),
        v(w.click_to_painted_ms), v(w.click_to_seen_ms));
    std::fflush(stdout);
  }
  print_series("panel cold click_to_seen", cold_seen);
  print_series("panel warm click_to_seen", warm_seen);
  print_series("bare view start_to_seen", bare_seen);
  print_series("panel cold click_to_painted", cold);
  print_series("panel warm click_to_painted", warm);
  print_series("bare view start_to_painted", bare);
  print_series("bare view with the panel's fonts start_to_seen", fonts_seen);
  print_series("bare view with the panel's fonts start_to_painted", fonts_painted);
  print_series("bare view of the panel page start_to_seen", page_seen);
  print_series("bare view of the panel page start_to_painted", page_painted);
  print_series("bare view of the panel page start_to_hello", page_hello);
  print_series("panel cold app_click_to_painted", cold_app);
  print_series("panel cold app_click_to_made", cold_made);
  print_series("panel cold click_to_hello", cold_hello);
  print_series("panel cold app_click_to_ready", cold_ready);
  print_series("panel cold app_click_to_shown", cold_shown);
  // The lines scripts/bench --report reads.
  std::printf("figure panel.rounds %d\n", rounds);
  std::printf("figure panel.cold_ms %.0f\n", cold.median());
  std::printf("figure panel.cold_spread %.0f..%.0f\n", cold.min(), cold.max());
  std::printf("figure panel.warm_ms %.0f\n", warm.median());
  std::printf("figure panel.warm_spread %.0f..%.0f\n", warm.min(), warm.max());
  std::printf("figure panel.bare_ms %.0f\n", bare.median());
  std::printf("figure panel.bare_spread %.0f..%.0f\n", bare.min(), bare.max());
  std::printf("figure panel.bare_fonts_ms %.0f\n", fonts_painted.median());
  std::printf("figure panel.bare_fonts_spread %.0f..%.0f\n", fonts_painted.min(),
              fonts_painted.max());
  std::printf("figure panel.bare_page_ms %.0f\n", page_painted.median());
  std::printf("figure panel.bare_page_spread %.0f..%.0f\n", page_painted.min(), page_painted.max());
  std::printf("figure panel.bare_page_seen_ms %.0f\n", page_seen.median());
  std::printf("figure panel.bare_page_seen_spread %.0f..%.0f\n", page_seen.min(), page_seen.max());
  std::printf("figure panel.cold_hello_ms %.0f\n", cold_hello.median());
  std::printf("figure panel.bare_page_hello_ms %.0f\n", page_hello.median());
  std::printf("figure panel.cold_tail_ms %.0f\n", cold_tail.median());
  std::printf("figure panel.bare_page_tail_ms %.0f\n", page_tail.median());
  std::printf("figure panel.cold_seen_ms %.0f\n", cold_seen.median());
  std::printf("figure panel.cold_seen_spread %.0f..%.0f\n", cold_seen.min(), cold_seen.max());
  std::printf("figure panel.warm_seen_ms %.0f\n", warm_seen.median());
  std::printf("figure panel.warm_seen_spread %.0f..%.0f\n", warm_seen.min(), warm_seen.max());
  std::printf("figure panel.bare_seen_ms %.0f\n", bare_seen.median());
  std::printf("figure panel.bare_seen_spread %.0f..%.0f\n", bare_seen.min(), bare_seen.max());
  std::fflush(stdout);
  XCloseDisplay(x);
  return 0;
}

// The app in a child of its own, so that the desktop outlives it and goes after it.
[[noreturn]] void run_child(int rounds) {
  std::thread([rounds] {
    const int code = scenario(rounds);
    std::fflush(nullptr);
    std::_Exit(code);
  }).detach();
  skydrift::run_linux_app(
      {"skydrift"},
      {.page_call =
           [](const skydrift::PageCall& call) {
             {
               std::lock_guard lock(watch().mutex);
               watch().calls.push_back({call.window_label, call.command, Clock::now()});
             }
             watch().changed.notify_all();
           },
       .set_up =
           [](skydrift::App& app) {
             {
               std::lock_guard lock(watch().mutex);
               watch().app = &app;
             }
             watch().changed.notify_all();
           }});
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  skydrift::testing::PlainDesktop desktop;
  if (auto started = desktop.start(); !started) {
    std::fprintf(stderr, "%s\n", started.error().c_str());
    return 1;
  }
  desktop.export_variables();
  // A later launch of a user's app: no first-run panel.
  char folder[] = "/tmp/skydrift-bench-panel.XXXXXX";
  if (!mkdtemp(folder)) return 1;
  skydrift::Settings settings;
  settings.login_item_set_on_first_launch = true;
  settings.first_run_panel_shown = true;
  const auto path = skydrift::settings_path_in(folder);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << skydrift::render_settings(settings);
  setenv("XDG_CONFIG_HOME", folder, 1);
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) run_child(rounds);
  int status = 1;
  if (child > 0) waitpid(child, &status, 0);
  desktop.stop();
  std::filesystem::remove_all(folder);
  return child > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
