// The panel of the real app, used as a user would: a left click on the tray icon shows it next
// to the icon, its "Every hour" changes the settings file and the schedule's line in the app's
// log, and a click on the desktop, Escape or a second click on the icon close it; soon after,
// no web engine process is left. The app is the executable's build with its log lines also on
// standard output, the only way to read them from outside.
#include <gtest/gtest.h>
// After gtest: Xlib defines None.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <fmt/core.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "main/settings.hpp"
#include "main/temp_folder.hpp"
#include "platform/types.hpp"
#include "support/eventually.hpp"
#include "support/processes.hpp"

extern char** environ;

namespace skydrift::testing {
namespace {

using namespace std::chrono_literals;

// A loaded machine with two cores can take many seconds to start a web view.
constexpr auto kPatience = std::chrono::milliseconds(30s);
constexpr std::uint32_t kPanelWidth = 344, kPanelHeight = 506, kGap = 12;

// Windows come and go while the test reads them: a window gone meanwhile is no error.
int ignore_x_errors(Display*, XErrorEvent*) {
  return 0;
}

struct Display_ {
  Display* x = (XSetErrorHandler(ignore_x_errors), XOpenDisplay(nullptr));
  ~Display_() {
    if (x) XCloseDisplay(x);
  }
};

std::optional<Rect> root_rect(Display* x, Window w) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(x, w, &a) || a.map_state != IsViewable) return std::nullopt;
  int rx = 0, ry = 0;
  Window child = None;
  XTranslateCoordinates(x, w, DefaultRootWindow(x), 0, 0, &rx, &ry, &child);
  return Rect{rx, ry, static_cast<std::uint32_t>(a.width), static_cast<std::uint32_t>(a.height)};
}

std::vector<unsigned long> cardinals(Display* x, Window w, const char* name, Atom type) {
  std::vector<unsigned long> values;
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(x, w, XInternAtom(x, name, False), 0, 4096, False, type, &actual, &format,
                         &count, &after, &data) == Success &&
      data && format == 32) {
    auto* longs = reinterpret_cast<unsigned long*>(data);
    values.assign(longs, longs + count);
  }
  if (data) XFree(data);
  return values;
}

pid_t window_pid(Display* x, Window w) {
  auto pid = cardinals(x, w, "_NET_WM_PID", XA_CARDINAL);
  return pid.empty() ? 0 : static_cast<pid_t>(pid[0]);
}

// The viewable managed windows of `pid` with their client rectangles.
std::vector<Rect> app_windows(Display* x, pid_t pid) {
  std::vector<Rect> rects;
  for (auto client : cardinals(x, DefaultRootWindow(x), "_NET_CLIENT_LIST", XA_WINDOW)) {
    if (window_pid(x, client) != pid) continue;
    if (auto rect = root_rect(x, client)) rects.push_back(*rect);
  }
  return rects;
}

// The threads of a process, from /proc (0 when it is gone).
[[maybe_unused]] int thread_count(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
  }
  return 0;
}

std::optional<Rect> panel_window(Display* x, pid_t pid) {
  for (const auto& r : app_windows(x, pid)) {
    if (r.width == kPanelWidth) return r;  // shorter on a screen shorter than the panel
  }
  return std::nullopt;
}

// The tray icon: an embedded window of the app (not in the client list), found by its pid.
std::optional<Rect> tray_icon(Display* x, pid_t pid, Window under, int depth = 0) {
  Window root = None, parent = None, *children = nullptr;
  unsigned int count = 0;
  if (depth > 5 || !XQueryTree(x, under, &root, &parent, &children, &count)) return std::nullopt;
  std::vector<Window> list(children, children + count);
  if (children) XFree(children);
  for (auto child : list) {
    if (window_pid(x, child) == pid) {
      if (auto r = root_rect(x, child); r && r->width <= 64 && r->height <= 64) return r;
    }
    if (auto found = tray_icon(x, pid, child, depth + 1)) return found;
  }
  return std::nullopt;
}

// Viewable menus on the screen: override-redirect children of the root typed as a popup menu.
[[maybe_unused]] std::vector<Rect> popup_menus(Display* x) {
  std::vector<Rect> menus;
  Window root = None, parent = None, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return menus;
  const std::vector<Window> list(children, children + count);
  if (children) XFree(children);
  const Atom menu = XInternAtom(x, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False);
  for (auto child : list) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(x, child, &a) || a.map_state != IsViewable || !a.override_redirect)
      continue;
    for (auto type : cardinals(x, child, "_NET_WM_WINDOW_TYPE", XA_ATOM)) {
      if (type == menu)
        menus.push_back(Rect{a.x, a.y, static_cast<std::uint32_t>(a.width),
                             static_cast<std::uint32_t>(a.height)});
    }
  }
  return menus;
}

Rect work_area(Display* x) {
  auto area = cardinals(x, DefaultRootWindow(x), "_NET_WORKAREA", XA_CARDINAL);
  if (area.size() < 4) return {};
  return Rect{static_cast<std::int32_t>(area[0]), static_cast<std::int32_t>(area[1]),
              static_cast<std::uint32_t>(area[2]), static_cast<std::uint32_t>(area[3])};
}

// What the screen shows in `r`: the share of the panel page's background and whether the
// page's green (the switch, Start) is there.
struct Look {
  double background_share = 0;
  bool green = false;
};

Look look_at(Display* x, Rect r) {
  Look look;
  XImage* image =
      XGetImage(x, DefaultRootWindow(x), r.x, r.y, r.width, r.height, AllPlanes, ZPixmap);
  if (!image) return look;
  std::size_t background = 0, total = 0;
  for (std::uint32_t row = 0; row < r.height; row += 2) {
    for (std::uint32_t col = 0; col < r.width; col += 2) {
      const unsigned long p = XGetPixel(image, static_cast<int>(col), static_cast<int>(row));
      const unsigned red = (p >> 16) & 0xFF, green = (p >> 8) & 0xFF, blue = p & 0xFF;
      ++total;
      if (red == 0xF2 && green == 0xF2 && blue == 0xF7) ++background;
      if (red == 0x34 && green == 0xC7 && blue == 0x59) look.green = true;
    }
  }
  XDestroyImage(image);
  look.background_share = total ? static_cast<double>(background) / static_cast<double>(total) : 0;
  return look;
}

std::string at(std::int32_t x, std::int32_t y) {
  return std::to_string(x) + " " + std::to_string(y);
}

bool xdotool(const std::string& args) {
  return std::system(("xdotool " + args).c_str()) == 0;
}

class PanelOnTheDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(display_.x, nullptr);
    // A later launch: the first run's panel is another test's.
    Settings settings;
    settings.login_item_set_on_first_launch = true;
    settings.first_run_panel_shown = true;
    settings_path_ = settings_path_in(config_.path());
    std::filesystem::create_directories(settings_path_.parent_path());
    write_file(settings_path_, render_settings(settings));
    setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    log_path_ = config_.path() / "app-log.txt";
    char* argv[] = {const_cast<char*>(SKYDRIFT_APP), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_path_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
    const int spawned = posix_spawn(&pid_, SKYDRIFT_APP, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
    std::optional<Rect> icon;
    ASSERT_TRUE(eventually(
        [&] {
          return (icon = tray_icon(display_.x, pid_, DefaultRootWindow(display_.x))).has_value();
        },
        kPatience))
        << "no tray icon";
    icon_ = *icon;
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  void click_icon() {
    ASSERT_TRUE(xdotool("mousemove " +
                        at(icon_.x + static_cast<std::int32_t>(icon_.width / 2),
                           icon_.y + static_cast<std::int32_t>(icon_.height / 2)) +
                        " click 1"));
  }
  // Where the panel belongs: centred on the icon, 12 px inside the work area's bottom and side;
  // no taller than the work area less both gaps.
  Rect expected_place() {
    const Rect w = work_area(display_.x);
    const auto height = static_cast<std::uint32_t>(
        std::min<std::int64_t>(kPanelHeight, std::int64_t{w.height} - 2 * kGap));
    const std::int64_t centre = icon_.x + icon_.width / 2;
    const std::int64_t hi = std::int64_t{w.x} + w.width - kGap - kPanelWidth;
    const std::int64_t x =
        std::max<std::int64_t>(w.x + kGap, std::min(centre - kPanelWidth / 2, hi));
    return Rect{static_cast<std::int32_t>(x),
                static_cast<std::int32_t>(std::int64_t{w.y} + w.height - kGap - height),
                kPanelWidth, height};
  }
  // Clicks the icon (again after the 300 ms that follow a hide) until the panel shows; every
  // sample of the screen on the way must show the desktop or the drawn page at its place.
  Rect open_by_click() {
    const Rect place = expected_place();
    std::optional<Rect> shown;
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (!shown && std::chrono::steady_clock::now() < end) {
      click_icon();
      const auto retry = std::chrono::steady_clock::now() + 2s;
      while (!shown && std::chrono::steady_clock::now() < retry) {
        const Look before = look_at(display_.x, place);
        EXPECT_LT(before.background_share, 0.9) << "the panel was seen empty";
        for (const auto& r : app_windows(display_.x, pid_)) {
          EXPECT_EQ(r, place) << "a window of the app was seen elsewhere";
          shown = r;
        }
      }
    }
    EXPECT_TRUE(shown) << "no panel after clicks on the icon";
    // From the map to the compositor's frame the desktop may still show; then the drawn page.
    const bool drawn = eventually(
        [&] {
          const Look look = look_at(display_.x, place);
          EXPECT_LT(look.background_share, 0.9) << "the panel was seen empty";
          return look.green;
        },
        kPatience);
    EXPECT_TRUE(drawn) << "the drawn page did not come on the screen";
    return place;
  }
  // The app's log messages so far (the time of day taken off), oldest first.
  std::vector<std::string> log_messages() {
    std::vector<std::string> messages;
    std::istringstream lines(read_file(log_path_));
    for (std::string line; std::getline(lines, line);) {
      if (line.size() > 13 && line[12] == ' ') messages.push_back(line.substr(13));
    }
    return messages;
  }
  bool panel_gone() {
    return eventually([&] { return !panel_window(display_.x, pid_); }, kPatience);
  }
  bool engine_gone_within_3s() {
    return eventually([&] { return web_engine_processes(pid_).empty(); }, 3s);
  }

  Display_ display_;
  TempFolder config_;
  std::filesystem::path settings_path_;
  std::filesystem::path log_path_;
  pid_t pid_ = -1;
  Rect icon_;
};

#ifdef SKYDRIFT_SHORT_SCREEN
bool overlap(const Rect& a, const Rect& b) {
  return a.x < std::int64_t{b.x} + b.width && b.x < std::int64_t{a.x} + a.width &&
         a.y < std::int64_t{b.y} + b.height && b.y < std::int64_t{a.y} + a.height;
}

// 800 x 480 with the 40 px dock: the work area is shorter than the panel and its gaps.
TEST_F(PanelOnTheDesktop, OnAShortScreenTheWholePanelIsShownOffTheDockAndASecondClickCloses) {
  const Rect w = work_area(display_.x);
  ASSERT_LT(w.height, kPanelHeight + 2 * kGap) << "the desktop is taller than this test needs";
  const Rect place = open_by_click();
  EXPECT_EQ(place.y, w.y + static_cast<std::int32_t>(kGap));
  EXPECT_EQ(place.height, w.height - 2 * kGap);
  EXPECT_LE(std::int64_t{place.y} + place.height, std::int64_t{w.y} + w.height) << "over the dock";
  EXPECT_FALSE(overlap(place, icon_)) << "the icon is covered";
  // The icon can still be clicked: a second click closes the panel.
  click_icon();
  EXPECT_TRUE(panel_gone()) << "a second click on the icon left the panel open";
}
#else
TEST_F(PanelOnTheDesktop, APanelWhosePageProcessIsKilledGoesAndTheNextClickOpensItAnew) {
  open_by_click();
  const auto pages = web_page_pids(pid_);
  ASSERT_EQ(pages.size(), 1u) << "one page process, the panel's";
  ASSERT_EQ(kill(pages[0], SIGKILL), 0);
  EXPECT_TRUE(panel_gone()) << "the panel stayed with its last frame";
  EXPECT_TRUE(eventually(
      [&] {
        const auto messages = log_messages();
        return std::ranges::find(messages,
                                 "panel: the page's web process crashed; its window goes") !=
               messages.end();
      },
      kPatience))
      << read_file(log_path_);
  // One click, at once: no open stays in progress, no hide to wait out.
  click_icon();
  EXPECT_TRUE(eventually([&] { return panel_window(display_.x, pid_).has_value(); }, kPatience))
      << "the next click opened no panel";
  ASSERT_TRUE(xdotool("key Escape"));
  EXPECT_TRUE(panel_gone()) << "Escape left the new panel open";
}

TEST_F(PanelOnTheDesktop, AShowWhosePageProcessIsKilledEndsWithItsLineAndTheAppGoesOn) {
  const Rect place = open_by_click();
  const auto panel_pages = web_page_pids(pid_);
  ASSERT_EQ(panel_pages.size(), 1u);
  ASSERT_TRUE(xdotool("mousemove " + at(place.x + 82, place.y + 360) + " click 1"));  // Play now
  // The panel's page goes with its window; the show's comes.
  std::vector<int> show_pages;
  ASSERT_TRUE(eventually(
      [&] {
        show_pages = web_page_pids(pid_);
        return show_pages.size() == 1 && show_pages[0] != panel_pages[0];
      },
      kPatience))
      << "no show page";
  // Killed before it has told the app its pid (the first thing it does), the page process takes
  // the app with it: WebKitGTK's launcher aborts on the short read. The kill comes once the
  // process runs threads of its own, long past that, as a crash in a show would.
  int threads = 0;
  ASSERT_TRUE(eventually([&] { return (threads = thread_count(show_pages[0])) >= 4; }, kPatience))
      << "the show's page process did not start its threads (" << threads << ")";
  const std::regex played(R"(show (\d+): the page's web process crashed; the show is over)");
  ASSERT_EQ(kill(show_pages[0], SIGKILL), 0);
  EXPECT_TRUE(eventually(
      [&] {
        for (const auto& message : log_messages()) {
          if (std::regex_match(message, played)) return true;
        }
        return false;
      },
      kPatience))
      << read_file(log_path_);
  EXPECT_EQ(kill(pid_, 0), 0) << "the app ended with the show's page";
  EXPECT_TRUE(engine_gone_within_3s()) << "the show's window stayed";
  open_by_click();  // and the app still answers
}

TEST_F(PanelOnTheDesktop, TheEnginesMenuOpensInAMinutesFieldOnlyAndThePanelStays) {
  const Rect place = open_by_click();
  ASSERT_TRUE(popup_menus(display_.x).empty());
  // The brand name first: a menu there would take the next click and close on it, so the
  // menu that comes must be the Work field's, at the field's point.
  ASSERT_TRUE(xdotool("mousemove " + at(place.x + 80, place.y + 30) + " click 3"));
  const Point field{place.x + 95, place.y + 245};
  ASSERT_TRUE(xdotool("mousemove " + at(field.x, field.y) + " click 3"));
  std::vector<Rect> menus;
  EXPECT_TRUE(eventually([&] { return (menus = popup_menus(display_.x)).size() == 1; }, kPatience))
      << "no menu in the field";
  if (menus.size() == 1) {
    const Rect& m = menus[0];
    EXPECT_TRUE(std::abs(m.y - field.y) <= 8 ||
                std::abs(m.y + static_cast<std::int32_t>(m.height) - field.y) <= 8)
        << "a menu away from the field: " << m.x << " " << m.y;
  }
  EXPECT_TRUE(panel_window(display_.x, pid_)) << "the menu closed the panel";
  ASSERT_TRUE(xdotool("key Escape"));
  EXPECT_TRUE(eventually([&] { return popup_menus(display_.x).empty(); }, kPatience));
  EXPECT_TRUE(panel_window(display_.x, pid_)) << "closing the menu closed the panel";
}

TEST_F(PanelOnTheDesktop, OpensNextToTheIconChangesTheModeAndClosesThreeWays) {
  // A click on the icon: 344 x 506, 12 px above the dock, never seen empty or elsewhere.
  Rect place = open_by_click();

  // "Every hour", the middle of the mode buttons, one click as soon as the page is seen: saved
  // at once, and the schedule tells its next o'clock.
  const std::size_t logged_before = log_messages().size();
  const auto hourly_saved = [&] {
    return read_file(settings_path_).find("\"Mode\": \"hourly\"") != std::string::npos;
  };
  ASSERT_TRUE(xdotool("mousemove " + at(place.x + 172, place.y + 111) + " click 1"));
  EXPECT_TRUE(eventually(hourly_saved, kPatience))
      << read_file(settings_path_) << "the panel is "
      << (panel_window(display_.x, pid_) ? "shown" : "gone") << "; the log:\n"
      << read_file(log_path_);
  const std::regex next_hour(R"(hourly: next show at (\d\d):00)");
  std::string hour;
  EXPECT_TRUE(eventually(
      [&] {
        const auto messages = log_messages();
        for (std::size_t i = logged_before; i < messages.size(); ++i) {
          std::smatch m;
          if (std::regex_match(messages[i], m, next_hour)) hour = m[1];
        }
        return !hour.empty();
      },
      kPatience))
      << "no schedule line after the click; the log:\n"
      << read_file(log_path_);
  // The o'clock after now, local time (the hour may just have turned).
  const auto hour_after = [](std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    return fmt::format("{:02}", (local.tm_hour + 1) % 24);
  };
  const std::time_t now = std::time(nullptr);
  EXPECT_TRUE(hour == hour_after(now) || hour == hour_after(now - 60)) << hour;

  // A click on the desktop closes it.
  ASSERT_TRUE(xdotool("mousemove " + at(200, 200) + " click 1"));
  EXPECT_TRUE(panel_gone()) << "a click on the desktop left the panel open";
  EXPECT_TRUE(engine_gone_within_3s()) << "web engine processes stayed";

  // Escape closes it.
  place = open_by_click();
  ASSERT_TRUE(xdotool("key Escape"));
  EXPECT_TRUE(panel_gone()) << "Escape left the panel open";
  EXPECT_TRUE(engine_gone_within_3s());

  // A second click on the icon closes it.
  place = open_by_click();
  click_icon();
  EXPECT_TRUE(panel_gone()) << "a second click on the icon left the panel open";
  EXPECT_TRUE(engine_gone_within_3s());
  EXPECT_NE(read_file(settings_path_).find("\"Mode\": \"hourly\""), std::string::npos);
}
#endif

}  // namespace
}  // namespace skydrift::testing
