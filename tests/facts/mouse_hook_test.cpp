#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/linux/facts/linux_system_facts.hpp"
#include "test_windows.hpp"

namespace skydrift {
namespace {

using testing::eventually;

std::mutex mutex;
std::vector<Point> first_seen;
int second_calls = 0;
std::atomic<bool> remove_inside{false};
LinuxSystemFacts hook_facts;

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
  facts->install_mouse_hook([](Point p) {
    {
      std::lock_guard lock(mutex);
      first_seen.push_back(p);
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
  }

  facts->remove_mouse_hook();
  facts->remove_mouse_hook();  // twice is harmless
  click(600, 400, 1);
  click(601, 401, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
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
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(seen(), 5u);
  facts->remove_mouse_hook();  // nothing left to remove
}

}  // namespace
}  // namespace skydrift
