// The bare view: one transparent override-redirect GTK window of 1662 x 1080 with a WebKitGTK
// view that plays the show's video file muted, and nothing of the app. It prints one line of
// figures per show and one for the process after the last view has gone, as "key=value"
// pairs, so that the figures of the app can be read against the engine's own.
//   bench_bare_view [VIDEO] [--never] [--shows N] [--trim] [--plain-draw] [--renew-store]
//                   [--web-threads N]
// --web-threads N sets the app's LP_NUM_THREADS: 0 while GTK opens the display, then N for the
// web process.
// Runs on the virtual desktop of the environment, else on one of its own.
// For looking at what reaches the screen: BARE_SHOT=FILE saves the held frame's shot (PNG);
// BARE_BURST=DIR saves BARE_BURST_N (24) shots, one per paint, from the held frame or from media
// time BARE_BURST_AT; BARE_CHANGES=1 counts the paints that changed the window (changes=).
#include <gtk/gtk.h>
#include <malloc.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "proc_figures.hpp"
#include "support/plain_desktop.hpp"
#include "view_draws.hpp"

namespace {

struct Options {
  std::string video;
  bool never = false;
  bool trim = false;
  bool plain_draw = false;   // no draw handler of our own on the toplevel
  bool renew_store = false;  // a new backing store in the engine each frame (see renew_store)
  int shows = 3;
  const char* web_threads = nullptr;
};

struct Run {
  GtkWidget* window = nullptr;
  std::string report;
  bool done = false;
  bool sampled = false;
  double desktop_share = -1;  // of the window's empty pixels in the held frames
  GdkRGBA desktop{};
  bool playing = false;
  bool taller = false;
  std::vector<double> draws;  // ms, when the view drew into the window while the video played
  int burst = 0;              // screen shots still to take, one per frame of the window's clock
  std::vector<GdkPixbuf*> shots;
  bool count_changes = false;
  std::vector<guchar> rows;  // the sampled rows of the window as last painted
  int changes = -1;          // paints whose sampled rows differ from the last ones
};

// Rows of the window's own pixels (before the compositor), every 90 px: enough to tell one frame
// of the video from the next while it plays.
constexpr int kRowStep = 90;

void sample_rows(Run& run) {
  GdkWindow* window = gtk_widget_get_window(run.window);
  std::vector<guchar> rows;
  for (int y = kRowStep / 2; y < 1080; y += kRowStep) {
    GdkPixbuf* row = gdk_pixbuf_get_from_window(window, 0, y, 1662, 1);
    if (!row) return;
    const guchar* px = gdk_pixbuf_get_pixels(row);
    rows.insert(rows.end(), px, px + 1662 * gdk_pixbuf_get_n_channels(row));
    g_object_unref(row);
  }
  bool changed = rows.size() != run.rows.size();
  for (std::size_t i = 0; !changed && i < rows.size(); ++i)
    changed = std::abs(rows[i] - run.rows[i]) > 3;
  if (changed) run.changes = std::max(0, run.changes) + 1;
  run.rows = std::move(rows);
}

GdkPixbuf* window_shot(GtkWidget* window) {
  int x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(window), &x, &y);
  return gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1662, 1080);
}

int burst_count() {
  const char* n = std::getenv("BARE_BURST_N");
  return n ? std::max(1, std::atoi(n)) : 24;
}

void shoot(GdkFrameClock*, gpointer data) {
  auto& run = *static_cast<Run*>(data);
  if (run.count_changes && run.playing) sample_rows(run);
  if (run.burst <= 0) return;
  --run.burst;
  if (GdkPixbuf* shot = window_shot(run.window)) run.shots.push_back(shot);
}

// The page counts the frames it is shown (the callback's presented count fills the gaps) and
// posts its figures at the end.
constexpr const char* kPage =
    R"(<!doctype html><html><body style="margin:0;background:transparent;overflow:hidden">
<video id="v" muted playsinline preload="auto" style="position:fixed;inset:0;width:100%;height:100%;object-fit:contain;object-position:50% 100%;background:transparent"></video>
<script>
console.log('script');
const v = document.getElementById('v'); const t = []; const p = []; let held = false;
function post(o) { window.webkit.messageHandlers.bare.postMessage(JSON.stringify(o)); }
function frame(now, m) { t.push(now); p.push(m.presentedFrames);
  if (!held && m.mediaTime >= 11.4 && m.mediaTime <= 11.8) { held = true; post({held: 1}); }
  v.requestVideoFrameCallback(frame); }
v.requestVideoFrameCallback(frame);
let over = false;
function end(why) { if (over) return; over = true; const d = []; let between = 0;
  for (let i = 1; i < t.length; i++) { d.push(t[i] - t[i - 1]); if (p[i] - p[i - 1] > 1) between += p[i] - p[i - 1] - 1; }
  d.sort((a, b) => a - b); const q = f => d.length ? d[Math.min(d.length - 1, Math.floor(d.length * f))] : -1;
  post({frames: t.length + between, callbacks: t.length, p50: q(0.5), p99: q(0.99), end: why, media: v.currentTime,
  decoded: quality.totalVideoFrames, dropped: quality.droppedVideoFrames}); }
// Without frame callbacks (--never) the held frames are found by the media clock alone.
v.addEventListener('timeupdate', () => { if (!held && v.currentTime >= 11.4 && v.currentTime <= 11.9) { held = true; post({held: 1}); } });
v.addEventListener('playing', () => post({playing: 1}), {once: true});
// Screen shots from a media time on (BARE_BURST_AT), for comparing with the file's frames.
let burst = BURST_AT < 0;
v.addEventListener('timeupdate', () => { if (!burst && v.currentTime >= BURST_AT) { burst = true; post({burst: 1}); } });
// The engine's own counts, read while it plays (they read zero once the element has ended).
let quality = {};
v.addEventListener('timeupdate', () => { const q = v.getVideoPlaybackQuality(); if (q.totalVideoFrames) quality = q; });
v.addEventListener('ended', () => end('ended'));
// A busy machine may stop a few ms short of the end without an ended event.
v.addEventListener('timeupdate', () => { if (v.duration && v.currentTime >= v.duration - 0.05) setTimeout(() => end('time'), 300); });
v.addEventListener('error', () => post({error: String(v.error && v.error.message)}));
v.src = 'VIDEO'; v.play().catch(e => console.log('play: ' + e));
setInterval(() => console.log('t=' + v.currentTime + ' rs=' + v.readyState + ' paused=' + v.paused + ' n=' + t.length), 5000);
</script></body></html>)";

gboolean clear_to_transparent(GtkWidget*, cairo_t* cr, gpointer) {
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  return FALSE;
}

// Counts what the view draws into the window while the video plays: the frames shown, even
// when the page gets no frame callbacks.
gboolean count_draw(GtkWidget*, cairo_t*, gpointer data) {
  auto& run = *static_cast<Run*>(data);
  if (run.playing) run.draws.push_back(static_cast<double>(g_get_monotonic_time()) / 1e3);
  return FALSE;
}

// Without compositing the engine keeps the page's pixels in a store of the view's size in this
// process and blends each update over it, so pixels that became transparent keep what was there.
// A store of another size is made anew: the view grows by one pixel above the window's top edge
// on every other frame of the window's clock. The video is as wide as the view and held to its
// bottom, so it stays where it is.
gboolean renew_store(GtkWidget* view, GdkFrameClock*, gpointer data) {
  auto& run = *static_cast<Run*>(data);
  GtkAllocation place;
  gtk_widget_get_allocation(view, &place);
  run.taller = !run.taller;
  place.y = run.taller ? -1 : 0;
  place.height = 1080 + (run.taller ? 1 : 0);
  gtk_widget_size_allocate(view, &place);
  return G_SOURCE_CONTINUE;
}

// The share of the window's pixels that show the desktop's colour, from the composited screen.
double desktop_share(GtkWidget* window, const GdkRGBA& desktop) {
  GdkWindow* root = gdk_get_default_root_window();
  int x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(window), &x, &y);
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, x, y, 1662, 1080);
  if (!shot) return -1;
  if (const char* path = std::getenv("BARE_SHOT"))
    gdk_pixbuf_save(shot, path, "png", nullptr, nullptr);
  const int stride = gdk_pixbuf_get_rowstride(shot), n = gdk_pixbuf_get_n_channels(shot);
  const guchar* px = gdk_pixbuf_get_pixels(shot);
  const int r = static_cast<int>(std::lround(desktop.red * 255)),
            g = static_cast<int>(std::lround(desktop.green * 255)),
            b = static_cast<int>(std::lround(desktop.blue * 255));
  long same = 0, all = 0;
  for (int row = 0; row < 1080; row += 4) {
    for (int col = 0; col < 1662; col += 4) {
      const guchar* q =
          px + static_cast<std::ptrdiff_t>(row) * stride + static_cast<std::ptrdiff_t>(col) * n;
      ++all;
      if (std::abs(q[0] - r) <= 2 && std::abs(q[1] - g) <= 2 && std::abs(q[2] - b) <= 2) ++same;
    }
  }
  g_object_unref(shot);
  return all ? static_cast<double>(same) / static_cast<double>(all) : -1;
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto& run = *static_cast<Run*>(data);
  char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  std::string message = text ? text : "";
  g_free(text);
  if (message.find("\"playing\"") != std::string::npos) {
    run.playing = true;
    return;
  }
  if (message.find("\"held\"") != std::string::npos) {
    run.desktop_share = desktop_share(run.window, run.desktop);
    if (std::getenv("BARE_BURST") && !std::getenv("BARE_BURST_AT")) run.burst = burst_count();
    return;
  }
  if (message.find("\"burst\"") != std::string::npos) {
    if (std::getenv("BARE_BURST")) run.burst = burst_count();
    return;
  }
  run.report = message;
  run.done = true;
  run.playing = false;
}

std::string field(const std::string& json, const std::string& key) {
  const auto at = json.find("\"" + key + "\":");
  if (at == std::string::npos) return "-";
  const auto from = at + key.size() + 3;
  return json.substr(from, json.find_first_of(",}", from) - from);
}

struct ShowFigures {
  double frames = -1, p99 = -1, cpu = 0, draws = 0;
};

ShowFigures one_show(const Options& options, int index) {
  const skydrift::bench::CpuTotal cpu_before = skydrift::bench::cpu_of_tree();
  Run run;
  run.count_changes = std::getenv("BARE_CHANGES") != nullptr;
  gdk_rgba_parse(&run.desktop, std::getenv("SKYDRIFT_DESKTOP_COLOUR")
                                   ? std::getenv("SKYDRIFT_DESKTOP_COLOUR")
                                   : "#3a6ea5");
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(content, "bare");
  g_signal_connect(content, "script-message-received::bare", G_CALLBACK(on_message), &run);
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, TRUE);
  webkit_settings_set_enable_write_console_messages_to_stdout(
      settings, std::getenv("BARE_CONSOLE") != nullptr);
  if (options.never) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_POPUP);
  run.window = window;
  gtk_widget_set_visual(window, gdk_screen_get_rgba_visual(gtk_widget_get_screen(window)));
  gtk_widget_set_app_paintable(window, TRUE);
  if (!options.plain_draw)
    g_signal_connect(window, "draw", G_CALLBACK(clear_to_transparent), nullptr);
  gtk_window_set_default_size(GTK_WINDOW(window), 1662, 1080);
  gtk_window_move(GTK_WINDOW(window), 129, 0);
  auto* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                   "user-content-manager", content, "settings", settings, nullptr));
  const GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(view, &clear);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect_after(view, "draw", G_CALLBACK(count_draw), &run);
  std::string page = kPage;
  if (options.renew_store)
    gtk_widget_add_tick_callback(GTK_WIDGET(view), renew_store, &run, nullptr);
  const std::string base = "file://" + options.video.substr(0, options.video.rfind('/') + 1);
  page.replace(page.find("VIDEO"), 5, options.video.substr(options.video.rfind('/') + 1));
  for (auto at = page.find("BURST_AT"); at != std::string::npos; at = page.find("BURST_AT"))
    page.replace(at, 8, std::getenv("BARE_BURST_AT") ? std::getenv("BARE_BURST_AT") : "-1");
  webkit_web_view_load_html(view, page.c_str(), base.c_str());
  gtk_widget_show_all(window);
  g_signal_connect(gtk_widget_get_frame_clock(window), "after-paint", G_CALLBACK(shoot), &run);
  const gint64 deadline = g_get_monotonic_time() + gint64{60} * G_USEC_PER_SEC;
  while (!run.done && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
  for (std::size_t i = 0; i < run.shots.size(); ++i) {
    const std::string path =
        std::string(std::getenv("BARE_BURST")) + "/shot-" + std::to_string(100 + i) + ".png";
    gdk_pixbuf_save(run.shots[i], path.c_str(), "png", nullptr, nullptr);
    g_object_unref(run.shots[i]);
  }
  gtk_widget_destroy(window);
  g_object_unref(settings);
  g_object_unref(content);
  g_object_unref(context);
  // The web and network processes end when their view and context go: wait for them.
  const gint64 gone_by = g_get_monotonic_time() + gint64{10} * G_USEC_PER_SEC;
  while (skydrift::bench::children() > 0 && g_get_monotonic_time() < gone_by) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(20000);
  }
  const skydrift::bench::CpuTotal cpu_after = skydrift::bench::cpu_of_tree();
  const auto [draw_p50, draw_p99] = skydrift::bench::interval_quantiles(run.draws);
  std::printf(
      "bare show=%d end=%s media_s=%s frames=%s callbacks=%s p50_ms=%s p99_ms=%s cpu_s=%.2f "
      "desktop_share=%.3f decoded=%s dropped=%s view_draws=%zu draw_p50_ms=%.1f "
      "draw_p99_ms=%.1f changes=%d%s\n",
      index, field(run.report, "end").c_str(), field(run.report, "media").c_str(),
      field(run.report, "frames").c_str(), field(run.report, "callbacks").c_str(),
      field(run.report, "p50").c_str(), field(run.report, "p99").c_str(),
      cpu_after.seconds - cpu_before.seconds, run.desktop_share,
      field(run.report, "decoded").c_str(), field(run.report, "dropped").c_str(), run.draws.size(),
      draw_p50, draw_p99, run.changes, run.done ? "" : " note=no-end");
  std::fflush(stdout);
  ShowFigures figures;
  figures.cpu = cpu_after.seconds - cpu_before.seconds;
  figures.draws = static_cast<double>(run.draws.size());
  if (run.done) {
    figures.frames = std::atof(field(run.report, "frames").c_str());
    figures.p99 = std::atof(field(run.report, "p99").c_str());
  }
  return figures;
}

double median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--never")
      options.never = true;
    else if (arg == "--trim")
      options.trim = true;
    else if (arg == "--plain-draw")
      options.plain_draw = true;
    else if (arg == "--renew-store")
      options.renew_store = true;
    else if (arg == "--web-threads" && i + 1 < argc)
      options.web_threads = argv[++i];
    else if (arg == "--shows" && i + 1 < argc)
      options.shows = std::max(1, std::atoi(argv[++i]));
    else
      options.video = arg;
  }
  if (options.video.empty()) options.video = SKYDRIFT_SOURCE_DIR "/ui/show/fly-2016.webm";
  // On the desktop of the environment, else on one of its own.
  skydrift::testing::PlainDesktop desktop;
  if (!std::getenv("SKYDRIFT_DESKTOP_DIR")) {
    if (auto started = desktop.start(); !started) {
      std::fprintf(stderr, "%s\n", started.error().c_str());
      return 1;
    }
    desktop.export_variables();
  }
  if (options.web_threads) setenv("LP_NUM_THREADS", "0", 1);
  gtk_init(&argc, &argv);
  if (options.web_threads) setenv("LP_NUM_THREADS", options.web_threads, 1);
  const skydrift::bench::ProcessWeight before = skydrift::bench::process_weight();
  std::vector<double> frames, p99, cpu, draws;
  for (int i = 0; i < options.shows; ++i) {
    const ShowFigures f = one_show(options, i + 1);
    cpu.push_back(f.cpu);
    draws.push_back(f.draws);
    if (f.frames >= 0) {
      frames.push_back(f.frames);
      p99.push_back(f.p99);
    }
  }
  const gint64 rest =
      g_get_monotonic_time() +
      gint64{std::getenv("BARE_REST") ? std::atoi(std::getenv("BARE_REST")) : 5} * G_USEC_PER_SEC;
  while (g_get_monotonic_time() < rest) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(20000);
  }
  if (options.trim) malloc_trim(0);
  const skydrift::bench::ProcessWeight after = skydrift::bench::process_weight();
  std::printf(
      "bare idle private_mb_before=%.1f private_mb_after=%.1f threads_before=%d threads_after=%d "
      "fds_before=%d fds_after=%d\n",
      before.private_mb, after.private_mb, before.threads, after.threads, before.fds, after.fds);
  std::printf("bare threads_after_names=%s\n", skydrift::bench::thread_names().c_str());
  // The lines scripts/bench --report reads.
  std::printf("figure bare.shows %d\n", options.shows);
  std::printf("figure bare.private_mb_over_idle %.1f\n", after.private_mb - before.private_mb);
  std::printf("figure bare.dirty_mb_over_idle %.1f\n", after.dirty_mb - before.dirty_mb);
  std::printf("figure bare.threads_over_idle %d\n", after.threads - before.threads);
  std::printf("figure bare.fds_over_idle %d\n", after.fds - before.fds);
  std::printf("figure bare.show_cpu_s %.1f\n", median(cpu));
  std::printf("figure bare.frames_presented %.0f\n", median(frames));
  std::printf("figure bare.frame_p99_ms %.1f\n", median(p99));
  std::printf("figure bare.view_draws %.0f\n", median(draws));
  std::fflush(stdout);
  desktop.stop();
  return 0;
}
