// The panel page from the bundle in the app's own web engine: its hello with the font report,
// the handshake of render and painted, the layout measure of a 344 x 506 window, and its
// colours on the screen; its text in the desktop's UI font, whichever, at the same height.
// clang-format off
#include "shell_harness.hpp"
#include <X11/Xutil.h>
#include <gtk/gtk.h>
// clang-format on

#include <cstdlib>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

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

// GTK's UI font, read or set on the main thread; setting it is what a change of XSETTINGS'
// Gtk/FontName does.
std::string gtk_font(Harness& h) {
  std::promise<std::string> font;
  h.shell.run_on_main([&font] {
    gchar* name = nullptr;
    g_object_get(gtk_settings_get_default(), "gtk-font-name", &name, nullptr);
    font.set_value(name ? name : "");
    g_free(name);
  });
  return font.get_future().get();
}

void set_gtk_font(Harness& h, const std::string& name) {
  std::promise<void> done;
  h.shell.run_on_main([&] {
    g_object_set(gtk_settings_get_default(), "gtk-font-name", name.c_str(), nullptr);
    done.set_value();
  });
  done.get_future().wait();
}

// The family of a GTK font name ("Sans" of "Sans 10").
std::string family_of(const std::string& name) {
  return name.substr(0, name.find_last_of(' '));
}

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
    // The desktop's font, not the Windows stack the page falls back on.
    EXPECT_EQ(layout["font"], family_of(gtk_font(h)));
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

// Three families of different widths and heights: each one is the page's font as soon as GTK
// names it, and the page stays 344 x 506 with its natural height inside the window.
TEST(PanelPage, TakesTheDesktopsFontAndKeepsItsHeightUnderAny) {
  run_on_desktop([](Harness& h) {
    const std::string kept = gtk_font(h);
    std::set<std::vector<double>> widths;
    for (const std::string family : {"DejaVu Sans", "Cantarell", "Liberation Sans"}) {
      SCOPED_TRACE(family);
      set_gtk_font(h, family + " 11");
      WebWindowSpec spec = page_window("panel-font", "panel.html");
      spec.width = 344;
      spec.height = 506;
      ASSERT_TRUE(h.shell.make_window(spec).has_value());
      ASSERT_TRUE(h.calls.wait_for("panel_hello").has_value());
      ASSERT_TRUE(
          ask_page(h, "panel-font", "window.render(" + kState.dump() + ", 1)", "panel_ready"));
      ASSERT_TRUE(h.shell.show("panel-font"));
      // The page's own texts, measured where they are drawn.
      auto measured = ask_page(
          h, "panel-font",
          "(() => { const range = document.createRange();"
          " const width = (selector) => {"
          "   range.selectNodeContents(document.querySelector(selector));"
          "   return range.getBoundingClientRect().width; };"
          " const first = (node) => getComputedStyle(node).fontFamily"
          "   .split(',')[0].trim().replace(/^\"|\"$/g, '');"
          " return window.__skydriftBridge.invoke('measured', {"
          "   layout: window.__layout(),"
          "   height: document.documentElement.scrollHeight,"
          "   main: document.querySelector('.main-panel').getBoundingClientRect().height,"
          "   time: first(document.getElementById('time')),"
          "   widths: [width('.brand-name'), width('.brand-tag'), width('#phase')] }); })()",
          "measured");
      ASSERT_TRUE(measured.has_value());
      const json m = json::parse(measured->args_json);
      EXPECT_EQ(m["layout"]["font"], family);
      EXPECT_EQ(m["time"], family);  // the big time too, which has a stack of its own on Windows
      EXPECT_EQ(m["layout"]["css"], "344x506");
      EXPECT_EQ(m["height"], 506);
      EXPECT_EQ(m["main"], 506);
      EXPECT_LE(m["layout"]["content"].get<double>(), 506.0);
      EXPECT_GT(m["layout"]["content"].get<double>(), 500.0);
      widths.insert(m["widths"].get<std::vector<double>>());
      EXPECT_TRUE(h.shell.destroy("panel-font"));
    }
    // The texts set in each family took widths of their own: the font was drawn, not only named.
    EXPECT_EQ(widths.size(), 3u);
    set_gtk_font(h, kept);
  });
}

}  // namespace
}  // namespace skydrift::linux_shell::testing
