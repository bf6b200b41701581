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

// GTK's UI font, read on the main thread.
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

// An XSETTINGS manager of the test's own, as a desktop runs one: the selection
// _XSETTINGS_S<screen> on a window whose _XSETTINGS_SETTINGS holds Gtk/FontName, announced to
// the root window as MANAGER; each set writes the setting anew.
class FontNameManager {
 public:
  explicit FontNameManager(Display* x) : x_(x) {
    if (!x) return;
    const std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(x));
    selection_ = XInternAtom(x, selection.c_str(), False);
    settings_ = XInternAtom(x, "_XSETTINGS_SETTINGS", False);
    window_ = XCreateSimpleWindow(x, DefaultRootWindow(x), -10, -10, 1, 1, 0, 0, 0);
    XSetSelectionOwner(x, selection_, window_, CurrentTime);
  }
  FontNameManager(const FontNameManager&) = delete;
  FontNameManager& operator=(const FontNameManager&) = delete;

  bool owns() const { return x_ && XGetSelectionOwner(x_, selection_) == window_; }

  void set(const std::string& font) {
    std::vector<unsigned char> bytes{0, 0, 0, 0};  // LSBFirst
    card(bytes, ++serial_);
    card(bytes, 1);  // one setting
    const std::string name = "Gtk/FontName";
    bytes.insert(bytes.end(), {1, 0, static_cast<unsigned char>(name.size()), 0});  // a string
    padded(bytes, name);
    card(bytes, serial_);
    card(bytes, static_cast<std::uint32_t>(font.size()));
    padded(bytes, font);
    XChangeProperty(x_, window_, settings_, settings_, 8, PropModeReplace, bytes.data(),
                    static_cast<int>(bytes.size()));
    if (serial_ == 1) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = DefaultRootWindow(x_);
      event.xclient.message_type = XInternAtom(x_, "MANAGER", False);
      event.xclient.format = 32;
      event.xclient.data.l[0] = CurrentTime;
      event.xclient.data.l[1] = static_cast<long>(selection_);
      event.xclient.data.l[2] = static_cast<long>(window_);
      XSendEvent(x_, DefaultRootWindow(x_), False, StructureNotifyMask, &event);
    }
    XFlush(x_);
  }

 private:
  static void card(std::vector<unsigned char>& bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back((value >> shift) & 0xFF);
  }
  static void padded(std::vector<unsigned char>& bytes, const std::string& text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.resize(bytes.size() + (4 - text.size() % 4) % 4, 0);
  }

  Display* x_;
  Atom selection_ = None, settings_ = None;
  Window window_ = None;
  std::uint32_t serial_ = 0;
};

// The one manager of the test program, on a connection of its own, made at its first use and
// never taken down: while GTK looks for a manager that came or went it holds the X server, and
// an XOpenDisplay of another thread meanwhile would wait for the server under Xlib's global
// lock, which GTK then waits for in turn. Each test waits for GTK to have taken its last value.
FontNameManager& font_name_manager() {
  static auto* const manager = new FontNameManager(XOpenDisplay(nullptr));
  return *manager;
}

// The font the panel page sets its brand name in, in a window made now.
std::optional<std::string> page_font(Harness& h) {
  WebWindowSpec spec = page_window("panel-font", "panel.html");
  if (!h.shell.make_window(spec)) return std::nullopt;
  auto measured =
      h.calls.wait_for("panel_hello")
          ? ask_page(h, "panel-font",
                     "window.__skydriftBridge.invoke('measured', window.__layout())", "measured")
          : std::nullopt;
  h.shell.destroy("panel-font");
  if (!measured) return std::nullopt;
  return json::parse(measured->args_json)["font"].get<std::string>();
}

// Three families of different widths and heights: each one is the page's font as soon as GTK
// names it, and the page stays 344 x 506 with its natural height inside the window.
TEST(PanelPage, TakesTheDesktopsFontAndKeepsItsHeightUnderAny) {
  run_on_desktop([](Harness& h) {
    FontNameManager& manager = font_name_manager();
    ASSERT_TRUE(manager.owns()) << "another XSETTINGS manager runs on the test's desktop";
    std::set<std::vector<double>> widths;
    for (const std::string family : {"DejaVu Sans", "Cantarell", "Liberation Sans"}) {
      SCOPED_TRACE(family);
      manager.set(family + " 11");
      ASSERT_TRUE(eventually([&] { return gtk_font(h) == family + " 11"; })) << gtk_font(h);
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
  });
}

// The desktop's own setting reaches the page through GTK: at the next open after a change.
TEST(PanelPage, FollowsTheDesktopsFontNameSetting) {
  run_on_desktop([](Harness& h) {
    FontNameManager& manager = font_name_manager();
    ASSERT_TRUE(manager.owns()) << "another XSETTINGS manager runs on the test's desktop";
    for (const std::string font : {"Cantarell 11", "Liberation Sans 10"}) {
      manager.set(font);
      ASSERT_TRUE(eventually([&] { return gtk_font(h) == font; })) << gtk_font(h);
      EXPECT_EQ(page_font(h), family_of(font));
    }
  });
}

}  // namespace
}  // namespace skydrift::linux_shell::testing
