#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/facts/linux_system_facts.hpp"
#include "test_windows.hpp"

namespace skydrift {
namespace {

std::mutex mutex;
std::vector<Point> first_seen;
int second_calls = 0;
bool off_the_installer = false;  // a press arrived on another thread
std::thread::id installer;
std::atomic<bool> remove_inside{false};
LinuxSystemFacts hook_facts;

// Runs this thread's main context, where the presses are delivered, until `done` holds.
bool eventually(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  return true;
}

// The same for a while, whatever happens.
void pump_for(std::chrono::milliseconds span) {
  eventually([] { return false; }, span);
}

std::size_t seen() {
  std::lock_guard lock(mutex);
  return first_seen.size();
}

void click(int x, int y, int button) {
  const std::string command = "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                              " click " + std::to_string(button);
  ASSERT_EQ(std::system(command.c_str()), 0);
}

// The whole life of the process-wide hook in one test: the callback is set once.
TEST(MouseHook, OutsideClicksThroughXInput2) {
  auto* facts = &hook_facts;
  installer = std::this_thread::get_id();
  facts->install_mouse_hook([](Point p) {
    {
      std::lock_guard lock(mutex);
      first_seen.push_back(p);
      off_the_installer = off_the_installer || std::this_thread::get_id() != installer;
    }
    if (remove_inside) hook_facts.remove_mouse_hook();  // as a panel that closes on the click
  });
  facts->install_mouse_hook([](Point) {
    std::lock_guard lock(mutex);
    ++second_calls;
  });  // a hook is in place: nothing changes, the first callback stays

  click(700, 500, 1);
  ASSERT_TRUE(eventually([] { return seen() >= 1; })) << "no left click seen";
  click(710, 520, 3);
  ASSERT_TRUE(eventually([] { return seen() >= 2; })) << "no right click seen";
  click(720, 530, 2);
  ASSERT_TRUE(eventually([] { return seen() >= 3; })) << "no middle click seen";
  click(730, 540, 4);  // the wheel is no button press for the hook
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(first_seen[0], (Point{700, 500}));
    EXPECT_EQ(first_seen[1], (Point{710, 520}));
    EXPECT_EQ(first_seen[2], (Point{720, 530}));
    EXPECT_EQ(second_calls, 0);
    EXPECT_FALSE(off_the_installer) << "a press came on the hook's own thread";
  }

  facts->remove_mouse_hook();
  facts->remove_mouse_hook();  // twice is harmless
  click(600, 400, 1);
  click(601, 401, 1);
  pump_for(std::chrono::milliseconds(500));
  EXPECT_EQ(seen(), 3u) << "a removed hook still delivers (or the wheel was delivered)";

  // Installed again with another callback: the first one still receives the clicks.
  facts->install_mouse_hook([](Point) {
    std::lock_guard lock(mutex);
    ++second_calls;
  });
  click(650, 450, 1);
  ASSERT_TRUE(eventually([] { return seen() >= 4; }));
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(first_seen[3], (Point{650, 450}));
    EXPECT_EQ(second_calls, 0);
  }

  // Removed from inside its own callback: the hook ends without blocking itself.
  remove_inside = true;
  click(660, 460, 1);
  ASSERT_TRUE(eventually([] { return seen() >= 5; }));
  click(670, 470, 1);
  pump_for(std::chrono::milliseconds(500));
  EXPECT_EQ(seen(), 5u);
  facts->remove_mouse_hook();  // nothing left to remove
}

}  // namespace
}  // namespace skydrift
