// The panel page from the bundle in the app's own web engine: its hello with the font report,
// the handshake of render and painted, the layout measure of a 344 x 506 window, and its
// colours on the screen.
// clang-format off
#include "shell_harness.hpp"
#include <X11/Xutil.h>
// clang-format on

#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>

namespace skydrift::linux_shell::testing {
namespace {

using nlohmann::json;

struct Rgb {
  int r, g, b;
};

// One screen pixel, read from the root window as the compositor left it.
std::optional<Rgb> screen_pixel(Display* display, int x, int y) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return std::nullopt;
  const unsigned long pixel = XGetPixel(image, 0, 0);
  const Rgb rgb{static_cast<int>((pixel >> 16) & 0xff), static_cast<int>((pixel >> 8) & 0xff),
                static_cast<int>(pixel & 0xff)};
  XDestroyImage(image);
  return rgb;
}

bool near(std::optional<Rgb> got, Rgb want) {
  return got && std::abs(got->r - want.r) <= 6 && std::abs(got->g - want.g) <= 6 &&
         std::abs(got->b - want.b) <= 6;
}

const json kState = {
    {"enabled", true},
    {"mode", "pomodoro"},
    {"muted", false},
    {"work", 25},
    {"break", 5},
    {"from", 30},
    {"to", 90},
    {"login", false},
    {"dark", false},
    {"nextHour", "15:00"},
    {"version", "1.0.0"},
    {"pomo", {{"run", "running"}, {"phase", "work"}, {"left", 61.2}, {"ticking", false}}},
};

TEST(PanelPage, DrawsAndMeasuresInTheWebEngine) {
  run_on_desktop([](Harness& h) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const std::unique_ptr<Display, int (*)(Display*)> closer(display, XCloseDisplay);

    WebWindowSpec spec = page_window("panel-1", "panel.html");
    spec.width = 344;
    spec.height = 506;
    ASSERT_TRUE(h.shell.make_window(spec).has_value());
    auto hello = h.calls.wait_for("panel_hello");
    ASSERT_TRUE(hello.has_value());
    EXPECT_EQ(hello->label, "panel-1");
    EXPECT_EQ(json::parse(hello->args_json),
              (json{{"fonts", {{"Segoe UI Variable Text", false}, {"Segoe UI", false}}}}));

    auto ready = ask_page(h, "panel-1", "window.render(" + kState.dump() + ", 3)", "panel_ready");
    ASSERT_TRUE(ready.has_value());
    EXPECT_EQ(json::parse(ready->args_json), (json{{"seq", 3}}));

    ASSERT_TRUE(h.shell.show("panel-1"));
    const auto xid = h.shell.native_handle("panel-1");
    ASSERT_TRUE(xid.has_value());
    ASSERT_TRUE(eventually([&] { return x_window_facts(display, *xid)->viewable; }));

    auto painted = ask_page(h, "panel-1", "window.painted && window.painted(3)", "panel_painted");
    ASSERT_TRUE(painted.has_value());
    const json report = json::parse(painted->args_json);
    EXPECT_EQ(report["seq"], 3);
    const json& layout = report["layout"];
    EXPECT_EQ(layout["css"], "344x506");
    EXPECT_EQ(layout["dpr"], 1);
    EXPECT_EQ(layout["font"], "Segoe UI Variable Text");
    ASSERT_TRUE(layout["content"].is_number());
    EXPECT_LE(layout["content"].get<double>(), 506.0);
    EXPECT_GT(layout["content"].get<double>(), 500.0);

    // What the page drew, read back from the page itself.
    auto drawn = ask_page(h, "panel-1",
                          "window.__skydriftBridge.invoke('drawn', {"
                          " time: document.getElementById('time').firstChild.textContent,"
                          " phase: document.getElementById('phase').textContent,"
                          " height: document.documentElement.scrollHeight,"
                          " links: document.querySelectorAll('.credits a[href]').length})",
                          "drawn");
    ASSERT_TRUE(drawn.has_value());
    EXPECT_EQ(json::parse(drawn->args_json),
              (json{{"time", "1:02"}, {"phase", "Work"}, {"height", 506}, {"links", 4}}));

    // And on the screen: the page's background near the bottom, the green track of the switch
    // "enabled" in the head (its knob stands to the right).
    const auto facts = x_window_facts(display, *xid);
    ASSERT_TRUE(facts.has_value());
    const Rect r = facts->rect;
    EXPECT_EQ(r.width, 344u);
    EXPECT_EQ(r.height, 506u);
    EXPECT_TRUE(eventually([&] {
      return near(screen_pixel(display, r.x + 4, r.y + static_cast<int>(r.height) - 4),
                  Rgb{0xF2, 0xF2, 0xF7}) &&
             near(screen_pixel(display, r.x + 281, r.y + 36), Rgb{0x34, 0xC7, 0x59});
    }));

    EXPECT_TRUE(h.shell.destroy("panel-1"));
  });
}

}  // namespace
}  // namespace skydrift::linux_shell::testing
