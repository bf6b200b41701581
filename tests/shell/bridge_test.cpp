// The page bridge on the real web engine: invoke resolves with the reply (given from any
// thread), rejects with the exact text, tells bytes from JSON; the page loads only from the
// bundle and cannot navigate away.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "shell_harness.hpp"

namespace skydrift::linux_shell::testing {
namespace {

using nlohmann::json;

// Runs invoke(command, args) in the page and reports the outcome as a "result" call.
std::string invoke_and_report(const std::string& command, const std::string& args) {
  return "window.__skydriftBridge.invoke('" + command + "', " + args +
         ").then((value) => window.__skydriftBridge.invoke('result', {ok: true, value}),"
         " (e) => window.__skydriftBridge.invoke('result', {ok: false, error: e instanceof Error,"
         " message: e.message}))";
}

json result_of(Harness& h, const std::string& script) {
  auto result = ask_page(h, "panel-1", script, "result");
  if (!result) return json();
  return json::parse(result->args_json);
}

TEST(Bridge, RoundTrips) {
  run_on_desktop([](Harness& h) {
    // Replies come from other threads, as the asynchronous commands' do.
    h.calls.answer("echo", [](PageCall call) {
      std::thread([call = std::move(call)] {
        call.reply(json{{"got", json::parse(call.args_json)}, {"label", call.window_label}}.dump());
      }).detach();
    });
    h.calls.answer("refuse", [](PageCall call) {
      std::thread([call = std::move(call)] {
        call.reply(std::unexpected(std::string("invalid args `id` for command `refuse`: no")));
      }).detach();
    });
    h.calls.answer("drop", [](PageCall) {});
    h.calls.answer("twice", [](PageCall call) {
      call.reply(std::string("1"));
      call.reply(std::string("2"));
    });

    ASSERT_TRUE(h.shell.make_window(page_window("panel-1")).has_value());
    auto loaded = h.calls.wait_for("loaded");
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->label, "panel-1");
    EXPECT_EQ(json::parse(loaded->args_json),
              (json{{"marker", 42}, {"href", "skydrift://app/test/blank.html"}}));

    struct Case {
      std::string command, args, expected;
    };
    const std::vector<Case> cases{
        {"echo", "{id: 7, kind: 'ready', mediaTime: 1.5, errors: ['a'], lines: null}",
         R"({"ok": true, "value": {"got": {"id": 7, "kind": "ready", "mediaTime": 1.5,
             "errors": ["a"], "lines": null}, "label": "panel-1"}})"},
        {"echo", "undefined", R"({"ok": true, "value": {"got": {}, "label": "panel-1"}})"},
        {"refuse", "{}", R"({"ok": false, "error": true,
             "message": "invalid args `id` for command `refuse`: no"})"},
        {"drop", "{}", R"({"ok": false, "error": true, "message": "the app gave no reply"})"},
        {"twice", "{}", R"({"ok": true, "value": 1})"},
    };
    for (const auto& c : cases) {
      EXPECT_EQ(result_of(h, invoke_and_report(c.command, c.args)), json::parse(c.expected))
          << c.command;
    }

    // Raw bytes are flagged, not turned into JSON.
    ASSERT_TRUE(h.shell
                    .evaluate("panel-1",
                              "window.__skydriftBridge.invoke('raw', "
                              "new Uint8Array([1, 2, 3]))")
                    .has_value());
    auto raw = h.calls.wait_for("raw");
    ASSERT_TRUE(raw.has_value());
    EXPECT_TRUE(raw->bytes);
    EXPECT_TRUE(raw->args_json.empty());
    auto plain = h.calls.wait_for("echo");
    ASSERT_TRUE(plain.has_value());
    EXPECT_FALSE(plain->bytes);

    // The page cannot replace the bridge.
    EXPECT_EQ(result_of(h,
                        "window.__skydriftBridge = null; window.__skydriftBridge.invoke("
                        "'result', {ok: 'kept'})"),
              (json{{"ok", "kept"}}));
    // A reply that comes after its window has gone is dropped quietly.
    std::promise<PageCall> late;
    h.calls.answer("late", [&late](PageCall call) { late.set_value(std::move(call)); });
    ASSERT_TRUE(h.shell.evaluate("panel-1", "window.__skydriftBridge.invoke('late', {})"));
    auto pending = late.get_future();
    ASSERT_EQ(pending.wait_for(kPatience), std::future_status::ready);
    PageCall call = pending.get();
    EXPECT_TRUE(h.shell.destroy("panel-1"));
    call.reply(std::string("null"));
    ASSERT_TRUE(h.shell.make_window(page_window("panel-2")).has_value());
    EXPECT_TRUE(h.calls.wait_for("loaded").has_value());
    EXPECT_TRUE(h.shell.destroy("panel-2"));
  });
}

TEST(Bridge, PagesLoadOnlyFromTheBundleAndStay) {
  run_on_desktop([](Harness& h) {
    ASSERT_TRUE(h.shell.make_window(page_window("panel-1")).has_value());
    ASSERT_TRUE(h.calls.wait_for("loaded").has_value());

    // fetch() reports the status and Content-Type, or the failure.
    const auto fetch = [&](const std::string& url) {
      return result_of(
          h, "fetch('" + url +
                 "').then(async (r) => window.__skydriftBridge.invoke('result', {ok: r.ok,"
                 " status: r.status, type: r.headers.get('Content-Type'), text: await r.text()}),"
                 " (e) => window.__skydriftBridge.invoke('result', {ok: false, failed: true}))");
    };
    EXPECT_EQ(fetch("data.txt?x=1#y"), (json{{"ok", true},
                                             {"status", 200},
                                             {"type", "text/plain; charset=utf-8"},
                                             {"text", "hello"}}));
    EXPECT_EQ(fetch("skydrift://app/test/data.txt"), (json{{"ok", true},
                                                           {"status", 200},
                                                           {"type", "text/plain; charset=utf-8"},
                                                           {"text", "hello"}}));
    for (const std::string url :
         {"nothing.txt", "skydrift://app/test/%64ata.txt", "skydrift://other/test/data.txt",
          "skydrift://app/", "http://127.0.0.1:9/"}) {
      EXPECT_EQ(fetch(url), (json{{"ok", false}, {"failed", true}})) << url;
    }

    // The content policy is what stops a load from outside, not just a missing server.
    EXPECT_EQ(result_of(h,
                        "new Promise((resolve) => {"
                        " document.addEventListener('securitypolicyviolation',"
                        " (e) => resolve(e.effectiveDirective), {once: true});"
                        " fetch('http://127.0.0.1:9/x').catch(() => {});"
                        " setTimeout(() => resolve('none'), 5000); })"
                        ".then((blocked) => window.__skydriftBridge.invoke('result', {blocked}))"),
              (json{{"blocked", "connect-src"}}));

    // Navigation away is refused: the same document is still there afterwards.
    ASSERT_TRUE(h.shell.evaluate("panel-1", "location.href = 'https://example.com/'").has_value());
    ASSERT_TRUE(h.shell.evaluate("panel-1", "window.open('https://example.com/')").has_value());
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(result_of(h,
                        "window.__skydriftBridge.invoke('result', {marker: window.marker,"
                        " href: location.href})"),
              (json{{"marker", 42}, {"href", "skydrift://app/test/blank.html"}}));
    // An app page may still be loaded.
    ASSERT_TRUE(h.shell.evaluate("panel-1", "location.href = 'skydrift://app/test/blank.html?2'")
                    .has_value());
    auto again = h.calls.wait_for("loaded");
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(json::parse(again->args_json)["href"], "skydrift://app/test/blank.html?2");
    EXPECT_TRUE(h.shell.destroy("panel-1"));
  });
}

// Plays `until` seconds of `src` in a transparent window, with and without sound, and checks
// that the media time runs with the clock.
void expect_video_plays(Harness& h, const std::string& src, int width, int height, int until) {
  for (const char* muted : {"0", "1"}) {
    SCOPED_TRACE(std::string("muted=") + muted);
    WebWindowSpec spec = page_window("show-1", "test/video.html?src=" + src + "&muted=" + muted +
                                                   "&until=" + std::to_string(until));
    spec.transparent = true;
    spec.hidden = false;
    ASSERT_TRUE(h.shell.make_window(spec).has_value());
    auto video = h.calls.wait_for("video", 120s);
    ASSERT_TRUE(video.has_value());
    const json facts = json::parse(video->args_json);
    for (const char* bad : {"error", "late", "ended"}) {
      EXPECT_FALSE(facts.contains(bad)) << facts.dump();
    }
    EXPECT_EQ(facts.value("width", 0), width) << facts.dump();
    EXPECT_EQ(facts.value("height", 0), height) << facts.dump();
    EXPECT_GE(facts.value("frames", 0), 30 * until / 2) << facts.dump();
    // Neither stuck nor racing ahead of the clock.
    EXPECT_GT(facts.value("wall", 0.0), until * 0.5) << facts.dump();
    EXPECT_LT(facts.value("wall", 0.0), until * 3.0) << facts.dump();
    EXPECT_TRUE(h.shell.destroy("show-1"));
  }
}

// A VP9 clip with alpha and Opus sound, as the show's video is, made here by ffmpeg.
TEST(Bridge, AVideoPlaysFromTheScheme) {
  char folder[] = "/tmp/skydrift-clip.XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string clip = std::string(folder) + "/clip.webm";
  const std::string make =
      "ffmpeg -loglevel error -y -f lavfi -i 'color=c=red@0.5:s=320x200:r=60:d=4,format=yuva420p'"
      " -f lavfi -i 'sine=f=440:d=4' -c:v libvpx-vp9 -pix_fmt yuva420p -auto-alt-ref 0"
      " -deadline realtime -c:a libopus -shortest '" +
      clip + "'";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "ffmpeg could not make a clip";
  add_test_file("test/clip.webm", clip);
  run_on_desktop([](Harness& h) { expect_video_plays(h, "clip.webm", 320, 200, 2); });
  std::filesystem::remove_all(folder);
}

// The show's own video, whole: its length, its size, and a frame near its end decoded. It is
// played in real time to its end by the show tests; here the scheme's delivery of all of it
// is what counts, which a busy machine's player cannot blur.
TEST(Bridge, TheVideoOfTheBundleIsThereToItsEnd) {
  ASSERT_TRUE(page_asset("show/fly-2016.webm").has_value()) << "the bundle has no video";
  run_on_desktop([](Harness& h) {
    WebWindowSpec spec =
        page_window("show-1", "test/video.html?src=../show/fly-2016.webm&muted=1&seek=13.2");
    spec.transparent = true;
    spec.hidden = false;
    ASSERT_TRUE(h.shell.make_window(spec).has_value());
    auto video = h.calls.wait_for("video", 120s);
    ASSERT_TRUE(video.has_value());
    const json facts = json::parse(video->args_json);
    EXPECT_FALSE(facts.contains("error")) << facts.dump();
    EXPECT_EQ(facts.value("width", 0), 2016) << facts.dump();
    EXPECT_EQ(facts.value("height", 0), 1310) << facts.dump();
    EXPECT_NEAR(facts.value("duration", 0.0), 13.741, 0.01) << facts.dump();
    EXPECT_NEAR(facts.value("seeked", 0.0), 13.2, 0.05) << facts.dump();
    EXPECT_GE(facts.value("state", 0), 2) << "no frame at the seek: " << facts.dump();
    EXPECT_TRUE(h.shell.destroy("show-1"));
  });
}

}  // namespace
}  // namespace skydrift::linux_shell::testing

namespace skydrift::linux_shell::testing {
namespace {

// The show page of the bundle, in an overlay as a show has it, plays once and reports back
// over the bridge: its first frame, then its end with no errors.
TEST(Bridge, TheShowPageReportsItsShow) {
  ASSERT_TRUE(page_asset("index.html").has_value()) << "the bundle has no show page";
  ASSERT_TRUE(page_asset("show/fly-2016.webm").has_value()) << "the bundle has no video";
  run_on_desktop([](Harness& h) {
    WebWindowSpec spec = page_window("show-5", "index.html?id=5&selftest=0&ready=0&muted=0");
    spec.width = 831;
    spec.height = 540;
    spec.x = 0;
    spec.y = 0;
    spec.background_rgba = 0;
    spec.transparent = true;
    spec.focusable = false;
    spec.overlay = true;
    ASSERT_TRUE(h.shell.make_window(spec).has_value());
    ASSERT_TRUE(h.shell.set_click_through("show-5").has_value());
    ASSERT_TRUE(h.shell.show_overlay("show-5", Rect{129, 540, 831, 540}).has_value());
    auto first = h.calls.wait_for("show_event");
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->label, "show-5");
    EXPECT_EQ(json::parse(first->args_json), (json{{"id", 5}, {"kind", "first_frame"}}));
    const auto first_at = std::chrono::steady_clock::now();
    auto done = h.calls.wait_for("show_done", 60s);  // the video runs 13.7 s
    ASSERT_TRUE(done.has_value());
    const double ran =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - first_at).count();
    std::printf("show_done %.2f s after the first frame\n", ran);
    EXPECT_GT(ran, 12.0) << "the show ended before its video could have run";
    const json report = json::parse(done->args_json);
    EXPECT_EQ(report.value("id", 0), 5);
    EXPECT_EQ(report.value("errors", json::array()), json::array()) << report.dump();
    EXPECT_TRUE(h.shell.destroy("show-5"));
  });
}

}  // namespace
}  // namespace skydrift::linux_shell::testing
