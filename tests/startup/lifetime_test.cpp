// Quit ends the loop while the timer and events threads and a show's workers still run: what
// they reach through the app handle must outlive run_app. An ASan build also sees any use.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "../main/temp_folder.hpp"
#include "../support/eventually.hpp"
#include "../support/fake_shell.hpp"
#include "main/standins.hpp"
#include "main/startup.hpp"
#include "show/shows.hpp"

namespace skydrift {
namespace {

// "skydrift-events": delivers look changes until the test stops it, as the real thread does
// after Quit until the process ends.
class BusyEvents final : public EventSource {
 public:
  ~BusyEvents() override { stop(); }
  std::expected<void, std::string> start(SystemEventHandler handler) override {
    thread_ = std::thread([this, handler = std::move(handler)] {
      while (!stopped_.load()) {
        handler(SystemEvent::look_changed);
        std::this_thread::yield();
      }
    });
    return {};
  }
  void stop() {
    stopped_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> stopped_{false};
  std::thread thread_;
};

TEST(Lifetime, TheAppAndItsShowsOutliveQuitForTheThreadsStillUsingThem) {
  testing::TempFolder folder;
  // The ports live as long as the process, as the app's own do.
  auto& single_instance = *new StandinSingleInstance;
  auto& login_item = *new StandinLoginItem;
  auto& shell = *new testing::FakeShell;
  auto& tray = *new testing::IconlessTray;
  auto& facts = *new testing::FakeFacts;
  auto& events = *new BusyEvents;

  // Held by a part of the app: it goes when the app goes.
  auto held = std::make_shared<int>(0);
  const std::weak_ptr<int> app_alive = held;
  std::atomic<int> reached{0};
  std::atomic<int> without_shows{0};
  AppParts parts;
  parts.on_system_event = [held, &reached, &without_shows](App& app, SystemEvent) {
    Shows* shows = app.state().try_get<Shows>();
    if (shows == nullptr || shows->is_busy()) ++without_shows;
    ++reached;
  };
  held.reset();

  Startup startup{
      .ports = {single_instance, login_item, shell, tray, facts, events},
      .parts = std::move(parts),
      .config_folder = [&folder] { return std::optional(folder.path()); },
      // Quit as soon as setup is over.
      .run_loop = [](skydrift::Setup setup) { return setup() ? 0 : 1; },
      .args = {},
  };
  ASSERT_EQ(run_app(std::move(startup)), 0);

  EXPECT_FALSE(app_alive.expired()) << "the app was destroyed at Quit";
  const int at_quit = reached.load();
  EXPECT_TRUE(testing::eventually([&] { return reached.load() > at_quit + 100; }))
      << "the events thread goes on after Quit";
  events.stop();
  EXPECT_EQ(without_shows.load(), 0) << "every event found the app's idle `Shows`";
}

}  // namespace
}  // namespace skydrift
