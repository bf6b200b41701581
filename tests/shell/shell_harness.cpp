/*
 * Runs a test scenario on a worker thread while the calling thread runs the shell's main loop, and
 * carries the page's calls from one to the other. A scenario evaluates a script in a page, the
 * page invokes a command, `take` records and answers it, and `wait_for` hands the record to the
 * waiting scenario. Two mutexes guard what the threads share: one the calls and responders of a
 * harness, the other the process-wide list of test files. Nothing here clears that list, so a
 * registered file stays for later tests in the same process.
 */
#include "shell_harness.hpp"

#include <fmt/core.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/linux/shell/asset_names.hpp"

namespace skydrift::linux_shell::testing {

// A later responder for the same command replaces the earlier one. It has to reply to the call
// itself, since `take` sends null only where no responder is set.
void PageCalls::answer(const std::string& command, std::function<void(PageCall)> responder) {
  std::lock_guard lock(mutex_);
  responders_[command] = std::move(responder);
}

void PageCalls::take(PageCall call) {
  // Copied out under the lock but called after it: `mutex_` is not recursive, so a responder that
  // itself called `answer` would deadlock if it ran inside.
  std::function<void(PageCall)> responder;
  {
    std::lock_guard lock(mutex_);
    // Recorded before any reply goes out, so a scenario finds the call even while its responder
    // holds the answer back.
    calls_.push_back({call.window_label, call.command, call.args_json, call.bytes_payload});
    if (auto found = responders_.find(call.command); found != responders_.end()) {
      responder = found->second;
    }
  }
  arrived_.notify_all();
  if (responder) {
    responder(std::move(call));
  } else {
    call.reply(std::string("null"));
  }
}

// A call that arrived before the wait counts too, as `calls_` keeps them all. On a timeout the
// result is empty and nothing is marked as seen, so a later wait can still take the call.
std::optional<RecordedCall> PageCalls::wait_for(const std::string& command,
                                                std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  std::optional<RecordedCall> found;
  arrived_.wait_for(lock, timeout, [&] {
    // Set afresh at each wake-up, because the walk starts again at the first call. With one
    // "panel_hello" already handed out and hello, ready, hello on record, skip falls from 1 to 0
    // at the first hello and the third entry is returned.
    std::size_t skip = seen_[command];
    for (const auto& call : calls_) {
      if (call.command != command) continue;
      if (skip > 0) {
        --skip;
        continue;
      }
      found = call;
      ++seen_[command];
      return true;
    }
    return false;
  });
  return found;
}

namespace {
std::mutex files_mutex;
// The transparent comparator lets the asset lookup search by string_view without building a
// string.
std::map<std::string, std::string, std::less<>> test_files;  // name -> path
}  // namespace

void add_test_file(const std::string& name, const std::string& path) {
  std::lock_guard lock(files_mutex);
  test_files[name] = path;
}

AssetLookup test_assets() {
  return [](std::string_view name) -> std::expected<Asset, std::string> {
    static const std::map<std::string, std::string, std::less<>> pages{
        {"test/blank.html",
         "<!doctype html><html><head><meta charset=utf-8></head>"
         "<body style='margin:0;background:transparent'><script>"
         "window.marker = 42;"
         "window.__skydriftBridge.invoke('loaded', {marker: window.marker, href: location.href});"
         "</script></body></html>"},
        {"test/data.txt", "hello"},
        {"test/video.html",
         "<!doctype html><html><body style='margin:0;background:transparent'>"
         "<video id=v preload=auto playsinline></video><script>"
         "const v = document.getElementById('v'); let told = false;"
         "const query = new URLSearchParams(location.search); v.muted = query.get('muted') === '1';"
         "let first = null; let firstMedia = 0; let wall = 0; let media = 0;"
         "const frames = () => v.getVideoPlaybackQuality().totalVideoFrames;"
         "const tell = (extra) => { if (told) return; told = true;"
         " window.__skydriftBridge.invoke('video', Object.assign({frames: frames(), wall, media,"
         " width: v.videoWidth, height: v.videoHeight}, extra)); };"
         // Until `until` seconds of media (2 by default): how fast the media time runs against
         // the clock. Told by the element's own time: a busy engine may skip video-frame
         // callbacks for seconds, or never call one.
         "const until = Number(query.get('until') || 2);"
         "v.addEventListener('playing', () => { if (first === null) {"
         " first = performance.now(); firstMedia = v.currentTime; } });"
         "v.addEventListener('timeupdate', () => { if (first === null || query.has('seek')) return;"
         " wall = (performance.now() - first) / 1000; media = v.currentTime - firstMedia;"
         " if (media >= until) tell({}); });"
         "v.addEventListener('ended', () => tell({ended: true}));"
         "v.addEventListener('error', () => tell({error: String(v.error && v.error.code)}));"
         // Late counts from the start of playback: fetching and decoding take long on a
         // busy machine, which is no fault of the player.
         "v.addEventListener('playing', () => setTimeout(() => tell({late: true}),"
         " (until * 3 + 30) * 1000), {once: true});"
         // The whole file fetched, then played from memory as a data: URL (WebKitGTK plays no
         // media from a custom scheme, and breaks off large blob: URLs).
         "fetch(query.get('src')).then((r) => r.blob())"
         ".then((b) => new Promise((done) => { const reader = new FileReader();"
         " reader.onload = () => done(reader.result); reader.readAsDataURL(b); }))"
         ".then((url) => { v.src = url;"
         // As the show page does: play once the player says it can. With `seek`, the frame
         // at that time instead, without playing: the file's end is there to decode.
         " return new Promise((ready) => v.addEventListener('canplay', ready, {once: true}))"
         ".then(() => { if (!query.has('seek')) return v.play();"
         " v.addEventListener('seeked', () => tell({seeked: v.currentTime, state: v.readyState,"
         " duration: v.duration}), {once: true}); v.currentTime = Number(query.get('seek')); })"
         ".catch((e) => tell({error: 'play: ' + e.name})); },"
         " (e) => tell({error: 'fetch: ' + e.message}));"
         "</script></body></html>"},
    };
    if (!name.starts_with("test/")) return page_asset(name);
    {
      std::lock_guard lock(files_mutex);
      // Registered files come before the built-in pages, so one of the same name hides the page.
      // The file is read anew at each request.
      if (auto file = test_files.find(name); file != test_files.end()) {
        std::ifstream in(file->second, std::ios::binary);
        auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                                 std::istreambuf_iterator<char>());
        Asset asset;
        asset.bytes = std::span<const std::uint8_t>(bytes->data(), bytes->size());
        // The span above is only a view; this shared owner keeps the vector alive once the lookup
        // has returned.
        asset.owner = bytes;
        asset.content_type = std::string(content_type_of(name));
        return asset;
      }
    }
    auto found = pages.find(name);
    if (found == pages.end()) return std::unexpected(fmt::format("no such asset: {}", name));
    Asset asset;
    const std::string& text = found->second;
    // No owner is needed here: the view points into the static map, which outlives every shell.
    asset.bytes = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                                text.size());
    asset.content_type = std::string(content_type_of(name));
    return asset;
  };
}

void run_on_desktop(const std::function<void(Harness&)>& scenario) {
  auto loop = MainLoop::create();
  ASSERT_TRUE(loop.has_value()) << loop.error();
  LinuxShellOptions options;
  options.assets = test_assets();
  options.page_console = true;
  LinuxShell shell(**loop, options);
  PageCalls calls;
  shell.on_page_call([&calls](PageCall call) { calls.take(std::move(call)); });
  Harness harness{**loop, shell, calls};
  std::thread worker;
  const int code = (*loop)->run([&]() -> std::expected<void, std::string> {
    // The scenario needs a thread of its own, because `wait_for` blocks while the calls it waits
    // for arrive on the main thread. The callback returns at once and leaves that thread to the
    // loop.
    worker = std::thread([&] {
      // A failed ASSERT in the scenario returns only from the scenario, so the exit request after
      // it is still made and the loop ends.
      scenario(harness);
      (*loop)->request_exit(0);
    });
    return {};
  });
  // The worker uses the loop, the shell and the calls by reference, so it must be done before
  // these locals go.
  worker.join();
  EXPECT_EQ(code, 0);
}

WebWindowSpec page_window(const std::string& label, const std::string& page) {
  WebWindowSpec spec;
  spec.label = label;
  spec.url = page;
  spec.width = 400;
  spec.height = 300;
  spec.x = 50;
  spec.y = 50;
  spec.background_rgba = 0xF2F2F7FF;
  return spec;
}

// Gives up at once if the script cannot be evaluated. Otherwise it returns the oldest call of
// `command` not yet handed out, so a leftover from an earlier script would be taken for the
// answer: wait for each such call first.
std::optional<RecordedCall> ask_page(Harness& harness, const std::string& label,
                                     const std::string& script, const std::string& command) {
  if (!harness.shell.evaluate(label, script)) return std::nullopt;
  return harness.calls.wait_for(command);
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(50ms);
  }
  // One last look after the deadline, for a condition that came true during the final sleep; with
  // a timeout of zero it is the only one.
  return done();
}

}  // namespace skydrift::linux_shell::testing
