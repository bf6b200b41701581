// The events watcher on a real desktop: a private system bus with a stand-in logind, the
// session bus with stand-ins of the portal and Mutter, Xvfb for the X sources, and a folder
// of our own in place of /etc for the time zone.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../support/eventually.hpp"
#include "../support/silent_bus.hpp"
#include "../support/virtual_desktop.hpp"
#include "modes/event_handler.hpp"
#include "platform/linux/events/linux_event_source.hpp"
#include "platform/linux/events/providers.hpp"
#include "platform/linux/facts/away.hpp"
#include "stand_in.hpp"

namespace skydrift {
namespace {

using namespace std::chrono_literals;
using linux_events::EventProvider;
using linux_events::EventSourceOptions;
using test::StandIn;

// No tray and a small screen: the watcher needs only X and the buses.
const auto* const kDesktop = ::testing::AddGlobalTestEnvironment(
    new testing::DesktopEnvironment("--no-tray --size 1024x768"));  // NOLINT: owned by gtest

// This bounds Recorder::wait_for alone. released() and the wait for the driver's end spell out
// their own 10'000 ms, so a change here does not reach them.
constexpr auto kPatience = 10s;  // generous: a loaded CI machine
constexpr const char* kSessionPath = "/org/freedesktop/login1/session/_31";
constexpr const char* kSessionIface = "org.freedesktop.login1.Session";
constexpr const char* kManagerIface = "org.freedesktop.login1.Manager";

// StandIn serves every interface at each of its paths, so the manager and the session interface
// both exist on both objects; the method callback therefore has to look at the path itself.
// Inhibit answers with type "h", which is an index into the descriptors sent along with the reply,
// not a descriptor number.
constexpr const char* kLogindXml = R"(<node>
  <interface name="org.freedesktop.login1.Manager">
    <method name="GetSession"><arg type="s" direction="in"/><arg type="o" direction="out"/></method>
    <method name="GetSessionByPID"><arg type="u" direction="in"/><arg type="o" direction="out"/></method>
    <method name="GetUser"><arg type="u" direction="in"/><arg type="o" direction="out"/></method>
    <method name="Inhibit">
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="h" direction="out"/>
    </method>
    <signal name="PrepareForSleep"><arg type="b"/></signal>
  </interface>
  <interface name="org.freedesktop.login1.Session">
    <property name="LockedHint" type="b" access="read"/>
    <property name="Active" type="b" access="read"/>
    <signal name="Lock"/>
    <signal name="Unlock"/>
  </interface>
</node>)";

// logind as the watcher sees it: the manager finds this process's session by its pid.
// The inhibitors it handed out: the ends it keeps, which read end-of-file once released.
struct Inhibitors {
  std::mutex mutex;
  std::vector<int> kept;
  ~Inhibitors() {
    for (int fd : kept) close(fd);
  }
};

std::unique_ptr<StandIn> stand_in_logind(bool locked, bool active,
                                         Inhibitors* inhibitors = nullptr) {
  auto logind = std::make_unique<StandIn>(
      getenv("DBUS_SYSTEM_BUS_ADDRESS"), "org.freedesktop.login1", kLogindXml,
      std::vector<std::string>{"/org/freedesktop/login1", kSessionPath},
      [inhibitors](const std::string& path, const std::string& method, GVariant* parameters,
                   std::string& error, GUnixFDList*& fds) -> GVariant* {
        if (method == "Inhibit" && inhibitors != nullptr) {
          // The pipe stands for the inhibitor: the caller gets the write end and the read end
          // stays in `kept`. Once the last copy of the write end is closed, the read end reports
          // end-of-file, which is what released() looks for.
          int ends[2];
          if (pipe(ends) != 0) return nullptr;
          fds = g_unix_fd_list_new();
          g_unix_fd_list_append(fds, ends[1], nullptr);
          // The list took its own duplicate of the descriptor. If this copy stayed open, the read
          // end would never reach end-of-file, however promptly the watcher let go of its
          // inhibitor.
          close(ends[1]);
          std::lock_guard lock(inhibitors->mutex);
          inhibitors->kept.push_back(ends[0]);
          // The 0 is the position in `fds`: the first and only descriptor appended above.
          return g_variant_new("(h)", 0);
        }
        if (path == "/org/freedesktop/login1" && method == "GetSessionByPID") {
          guint32 pid = 0;
          g_variant_get(parameters, "(u)", &pid);
          // Any pid but our own gets an error, so a watcher that asked for the wrong process would
          // find no session to listen to.
          if (pid == static_cast<guint32>(getpid())) return g_variant_new("(o)", kSessionPath);
          error = "org.freedesktop.login1.NoSessionForPID no session for that process";
          return nullptr;
        }
        error = "org.freedesktop.login1.NoSuchSession no such session";
        return nullptr;
      });
  // The last argument, `announce`, is false here and for Active: these are starting values to be
  // read, not changes to be told.
  logind->set_property(kSessionPath, kSessionIface, "LockedHint", g_variant_new_boolean(locked),
                       false);
  logind->set_property(kSessionPath, kSessionIface, "Active", g_variant_new_boolean(active), false);
  return logind;
}

// What the handler gets, in order, from the events thread.
class Recorder {
 public:
  // The returned handler holds a pointer to this recorder and is called on the events thread. Each
  // test declares its recorder before its watcher, so the watcher is destroyed first and cannot
  // call into a dead recorder.
  SystemEventHandler handler() {
    return [this](SystemEvent event) {
      std::lock_guard lock(mutex_);
      events_.push_back(event);
      changed_.notify_all();
    };
  }
  // Waits for at least n events; the ones seen by then.
  std::vector<SystemEvent> wait_for(std::size_t n) {
    std::unique_lock lock(mutex_);
    // The condition is checked before the first sleep, so events that came before the call count
    // too. On a timeout this returns normally with whatever is there, which is why callers compare
    // the size or the whole list. The result may also hold more than n: with three events
    // recorded, wait_for(2) returns all three.
    changed_.wait_for(lock, kPatience, [&] { return events_.size() >= n; });
    return events_;
  }
  // Does not wait. Tests call it after a short sleep to show that no further event came.
  std::vector<SystemEvent> seen() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<SystemEvent> events_;
};

// Calls each maker in argument order and keeps that order in the list, which matters to the test
// that puts the dead bus's providers ahead of the others. The pointers are move-only, so they are
// pushed one by one; an initializer list would have to copy them.
template <class... Make>
std::vector<std::unique_ptr<EventProvider>> providers(Make... make) {
  std::vector<std::unique_ptr<EventProvider>> list;
  (list.push_back(make()), ...);
  return list;
}

// Leaves `zone_folder` as it is by default. Tests that run the clock provider point it at a
// temporary folder of their own, so that they can change the zone.
EventSourceOptions desktop_options() {
  EventSourceOptions options;
  options.system_bus_address = getenv("DBUS_SYSTEM_BUS_ADDRESS");
  options.session_bus_address = getenv("DBUS_SESSION_BUS_ADDRESS");
  options.display = getenv("DISPLAY");
  return options;
}

std::unique_ptr<EventSource> logind_watcher() {
  return make_linux_event_source(
      desktop_options(),
      providers(linux_events::make_logind_sleep_provider, linux_events::make_session_lock_provider,
                linux_events::make_session_active_provider));
}

// Follows each logind notice through the watcher into the real event handler and a real driver.
// spawn() is not called on this driver, unlike in the unconfirmed lock test, so what reaches it
// here comes from the handler.
TEST(EventsWatcher, LogindSignalsBecomeTheirLinesAndDriverCallsInOrder) {
  auto logind = stand_in_logind(false, true);

  std::mutex trail_mutex;
  std::vector<std::string> trail;  // the handler's and the driver's lines, in order
  // Both the handler's and the driver's log hooks end here, so one list shows how their lines
  // interleave. Driver lines get the prefix "driver: ", by which the checks at the end tell the
  // two apart.
  auto note = [&](const std::string& line) {
    std::lock_guard lock(trail_mutex);
    trail.push_back(line);
  };
  schedule::Schedule model(true, schedule::ScheduleMode::hourly);
  model.hooks.log = [&](const std::string& line) { note("driver: " + line); };
  schedule::DriverHooks driver_hooks;
  driver_hooks.log = [&](const std::string& line) { note("driver: " + line); };
  auto driver = schedule::Driver::create(std::move(model), 1, 0, driver_hooks);

  Recorder recorder;
  EventHandlerHooks hooks;
  hooks.driver = [&] { return driver; };
  hooks.away_facts = [] {
    return std::vector<schedule::AwayFact>{{"lock", false}, {"session", false}};
  };
  hooks.log = [&](std::string line) { note(line); };
  hooks.count_event = [](std::string_view) {};
  auto handle = make_system_event_handler(hooks);
  auto record = recorder.handler();

  auto watcher = logind_watcher();
  // The order inside this handler matters: the event is recorded after the handler and driver are
  // done with it. Once the recorder shows n events, the driver's state already reflects them, so
  // the is_away checks below need no wait of their own.
  ASSERT_EQ(watcher->start([&](SystemEvent event) {
    handle(event);
    record(event);
  }),
            (std::expected<void, std::string>{}));
  // The watcher asked for the session of this very process.
  const auto calls = logind->calls();
  // The parameters are a tuple of one, which GVariant prints with a trailing comma: for pid 1234
  // the entry reads "GetSessionByPID(1234,)".
  EXPECT_NE(
      std::find(calls.begin(), calls.end(), "GetSessionByPID(" + std::to_string(getpid()) + ",)"),
      calls.end())
      << calls.size();
  // A second start answers at once and changes nothing.
  EXPECT_TRUE(watcher->start([](SystemEvent) { FAIL() << "the first handler stays"; }));

  logind->emit("/org/freedesktop/login1", kManagerIface, "PrepareForSleep",
               g_variant_new("(b)", TRUE));
  // The wake is emitted after this wait and the check below it; sent together with the sleep, it
  // could end the "sleep" reason before the test had looked at it.
  ASSERT_EQ(recorder.wait_for(1).size(), 1u);
  EXPECT_TRUE(driver->is_away("sleep"));
  logind->emit("/org/freedesktop/login1", kManagerIface, "PrepareForSleep",
               g_variant_new("(b)", FALSE));
  logind->emit(kSessionPath, kSessionIface, "Lock");
  ASSERT_EQ(recorder.wait_for(3).size(), 3u);
  EXPECT_TRUE(driver->is_away("lock"));
  // The locker confirms the lock: the same lock, not told twice.
  logind->set_property(kSessionPath, kSessionIface, "LockedHint", g_variant_new_boolean(TRUE));
  logind->emit(kSessionPath, kSessionIface, "Unlock");
  logind->set_property(kSessionPath, kSessionIface, "LockedHint", g_variant_new_boolean(FALSE));
  logind->set_property(kSessionPath, kSessionIface, "Active", g_variant_new_boolean(FALSE));
  // Five are sleep, wake, lock, unlock and session_away. The two LockedHint changes above add
  // none, because each repeats what the Lock or Unlock signal has just said. The wait also lets
  // "session" be seen as away before Active turns true again.
  ASSERT_EQ(recorder.wait_for(5).size(), 5u);
  EXPECT_TRUE(driver->is_away("session"));
  logind->set_property(kSessionPath, kSessionIface, "Active", g_variant_new_boolean(TRUE));

  const std::vector<SystemEvent> expected = {SystemEvent::sleep,        SystemEvent::wake,
                                             SystemEvent::lock,         SystemEvent::unlock,
                                             SystemEvent::session_away, SystemEvent::session_back};
  EXPECT_EQ(recorder.wait_for(6), expected);
  std::this_thread::sleep_for(200ms);  // nothing more may follow
  EXPECT_EQ(recorder.seen(), expected);
  EXPECT_FALSE(driver->is_away("sleep"));
  EXPECT_FALSE(driver->is_away("lock"));
  EXPECT_FALSE(driver->is_away("session"));

  // Each event's line, each followed by what the driver wrote for it before the next one.
  std::lock_guard lock(trail_mutex);
  // The lock above is the last local with a destructor that matters here: it is released before
  // the watcher and the driver go, so a line they might still write does not wait on it.
  const std::vector<std::string> lines = {
      "event: sleep (PBT_APMSUSPEND)",
      "event: wake (PBT_APMRESUME*)",
      "event: lock (WTS_SESSION_LOCK)",
      "event: unlock (WTS_SESSION_UNLOCK)",
      "event: the session left the screen (WTS_*_DISCONNECT)",
      "event: the session is on the screen again (WTS_*_CONNECT)",
  };
  std::vector<std::string> events_written;
  // Without the driver's lines, the trail must equal the expected list exactly, so an event line
  // that is missing, doubled or out of order fails here.
  for (const auto& line : trail) {
    if (line.rfind("driver: ", 0) != 0) events_written.push_back(line);
  }
  EXPECT_EQ(events_written, lines);
  // Each expected line must be followed directly by a driver line. With a trail of "event: lock",
  // "event: unlock", "driver: ...", the check for the lock would fail, since the driver reacted
  // too late. The second ASSERT_NE keeps the line after the last entry from being read.
  for (const auto& line : lines) {
    auto at = std::find(trail.begin(), trail.end(), line);
    ASSERT_NE(at, trail.end());
    ASSERT_NE(at + 1, trail.end()) << line;
    EXPECT_EQ((at + 1)->rfind("driver: ", 0), 0u) << "the driver wrote nothing after " << line;
  }
}

// Whether the other end of a kept inhibitor was closed within the patience.
bool released(int kept) {
  pollfd watch{kept, POLLIN, 0};
  // A closed write end makes poll return 1 through POLLHUP, which is reported even though only
  // POLLIN is asked for. A timeout returns 0 and counts as not released.
  if (poll(&watch, 1, 10'000) != 1) return false;
  char byte;
  // Zero bytes means end-of-file. poll alone would not tell a closed end from one that has data
  // waiting.
  return read(kept, &byte, 1) == 0;
}

// Checks the life of the delay inhibitor: taken by the time start() returns, let go after the
// sleep notice, and taken anew after the wake.
TEST(EventsWatcher, SleepIsDelayedUntilItsNoticeIsHandled) {
  Inhibitors inhibitors;
  auto logind = stand_in_logind(false, true, &inhibitors);
  Recorder recorder;
  auto watcher = make_linux_event_source(desktop_options(),
                                         providers(linux_events::make_logind_sleep_provider));
  ASSERT_TRUE(watcher->start(recorder.handler()));
  int first = -1;
  {
    std::lock_guard lock(inhibitors.mutex);
    ASSERT_EQ(inhibitors.kept.size(), 1u) << "a delay inhibitor is held while awake";
    first = inhibitors.kept[0];
  }
  const auto calls = logind->calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(),
                      "Inhibit('sleep', 'Skydrift', 'The schedule pauses while the machine "
                      "sleeps', 'delay')"),
            calls.end());
  logind->emit("/org/freedesktop/login1", kManagerIface, "PrepareForSleep",
               g_variant_new("(b)", TRUE));
  EXPECT_EQ(recorder.wait_for(1), std::vector<SystemEvent>{SystemEvent::sleep});
  // The sleep is recorded inside the handler, while the inhibitor is let go after it, so the
  // release may come a little later than the event; released() waits for it.
  EXPECT_TRUE(released(first)) << "released once the sleep was handled";
  logind->emit("/org/freedesktop/login1", kManagerIface, "PrepareForSleep",
               g_variant_new("(b)", FALSE));
  EXPECT_EQ(recorder.wait_for(2).back(), SystemEvent::wake);
  // The result is not used: the new Inhibit call may come after the wake was recorded, so this
  // gives it time, and the expectation below decides. The count goes to 2 because the first read
  // end stays in `kept` after its release.
  testing::eventually([&] {
    std::lock_guard lock(inhibitors.mutex);  // not held between the looks: the stand-in needs it
    return inhibitors.kept.size() == 2;
  });
  std::lock_guard lock(inhibitors.mutex);
  EXPECT_EQ(inhibitors.kept.size(), 2u) << "taken again after the wake";
}

// The session is locked from the start, yet the expected list begins with an unlock: the starting
// state is taken in without an event. LockedHint false then gives unlock and true gives lock, with
// no Lock or Unlock signal sent at all.
TEST(EventsWatcher, TheLockedHintAloneLocksAndAnInvalidatedActiveIsReadAgain) {
  auto logind = stand_in_logind(true, true);  // locked already when the watcher starts
  Recorder recorder;
  auto watcher = logind_watcher();
  ASSERT_TRUE(watcher->start(recorder.handler()));
  logind->set_property(kSessionPath, kSessionIface, "LockedHint", g_variant_new_boolean(FALSE));
  logind->set_property(kSessionPath, kSessionIface, "LockedHint", g_variant_new_boolean(TRUE));
  // With `invalidate` set, the notice carries the name Active and no value, so the watcher can
  // learn that it is now false only by asking for the property.
  logind->set_property(kSessionPath, kSessionIface, "Active", g_variant_new_boolean(FALSE), true,
                       true);
  const std::vector<SystemEvent> expected = {SystemEvent::unlock, SystemEvent::lock,
                                             SystemEvent::session_away};
  EXPECT_EQ(recorder.wait_for(3), expected);
}

// A Lock request that no locker confirms is ended by the schedule's away poll, which reads
// LockedHint as the away facts do. The real lock that follows must still be told.
TEST(EventsWatcher, AnUnconfirmedLockRequestDoesNotHideTheNextRealLock) {
  auto logind = stand_in_logind(false, true);
  std::atomic<int> probes{0};
  schedule::DriverHooks driver_hooks;
  // Used both by the driver's poll and by the event handler, so it may run on more than one
  // thread; hence the atomic counter. The count lets the test tell that polls have really
  // happened.
  driver_hooks.probe = [&] {
    std::vector<schedule::AwayFact> facts;
    for (auto& [reason, holds] : linux_facts::away_facts()) facts.push_back({reason, holds});
    ++probes;
    return facts;
  };
  auto driver = schedule::Driver::create(schedule::Schedule(true, schedule::ScheduleMode::hourly),
                                         1, 0, driver_hooks, 0.2);  // a look every 0.2 s
  ASSERT_TRUE(driver->spawn("test-timer"));

  Recorder recorder;
  EventHandlerHooks hooks;
  hooks.driver = [&] { return driver; };
  hooks.away_facts = driver_hooks.probe;
  hooks.log = [](std::string) {};
  hooks.count_event = [](std::string_view) {};
  auto handle = make_system_event_handler(hooks);
  auto record = recorder.handler();
  auto watcher = logind_watcher();
  ASSERT_TRUE(watcher->start([&](SystemEvent event) {
    handle(event);
    record(event);
  }));

  logind->emit(kSessionPath, kSessionIface, "Lock");  // nobody locks the screen
  ASSERT_EQ(recorder.wait_for(1), std::vector<SystemEvent>{SystemEvent::lock});
  // The request set the reason before it was recorded, and LockedHint has been false all along.
  // The next look, at most about 0.2 s away, finds the two at odds and clears the reason.
  EXPECT_TRUE(testing::eventually([&] { return !driver->is_away("lock"); }))
      << "the poll reads LockedHint false and ends that lock";

  // The real lock: the request, then the locker's confirmation.
  logind->emit(kSessionPath, kSessionIface, "Lock");
  logind->set_property(kSessionPath, kSessionIface, "LockedHint", g_variant_new_boolean(TRUE));
  const std::vector<SystemEvent> locked = {SystemEvent::lock, SystemEvent::lock};
  EXPECT_EQ(recorder.wait_for(2), locked);
  // Waited for, not checked at once: a poll that falls between the request and the hint's change
  // can still read LockedHint as false.
  EXPECT_TRUE(testing::eventually([&] { return driver->is_away("lock"); }));
  const int seen = probes;
  // With 7 probes so far, this waits for 10. The count rises inside the probe, before its facts
  // are returned, so a single further probe would not show that the driver had acted on any; three
  // leave room for that.
  EXPECT_TRUE(testing::eventually([&] { return probes >= seen + 3; }));
  EXPECT_TRUE(driver->is_away("lock")) << "the facts agree: still locked after the polls";
  EXPECT_EQ(recorder.seen(), locked) << "the confirmation is the same lock";

  logind->emit(kSessionPath, kSessionIface, "Unlock");
  logind->set_property(kSessionPath, kSessionIface, "LockedHint", g_variant_new_boolean(FALSE));
  const std::vector<SystemEvent> unlocked = {SystemEvent::lock, SystemEvent::lock,
                                             SystemEvent::unlock};
  EXPECT_EQ(recorder.wait_for(3), unlocked);
  EXPECT_TRUE(testing::eventually([&] { return !driver->is_away("lock"); }));
  // The probe writes to locals of this test, so the driver's timer has to be over before they go
  // out of scope.
  driver->stop();
  EXPECT_TRUE(driver->wait_ended(std::chrono::milliseconds(10'000)));
}

// A system bus that accepts the connection and never answers: its providers give up after a
// deadline with a note, and the clock and the X look, even when listed after them, deliver.
TEST(EventsWatcher, ASilentSystemBusSilencesNoOtherSource) {
  testing::SilentBus silent;
  ASSERT_TRUE(silent.ok());
  // The pid keeps runs at the same time apart, and the "s" keeps this folder apart from those of
  // the other tests in the same process.
  const auto zone =
      std::filesystem::temp_directory_path() / ("skydrift-zone-s-" + std::to_string(getpid()));
  std::filesystem::create_directories(zone);
  auto options = desktop_options();
  options.system_bus_address = silent.address();
  options.zone_folder = zone.string();
  Recorder recorder;
  auto watcher = make_linux_event_source(
      options,
      providers(linux_events::make_logind_sleep_provider, linux_events::make_session_lock_provider,
                linux_events::make_clock_provider, linux_events::make_xsettings_look_provider));
  const auto answer = watcher->start(recorder.handler());
  // An error from start() does not mean the watcher is idle: it carries the notes of the sources
  // that failed, and the rest keep running, as the events below show.
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().rfind("session notices: no answer from " + silent.address(), 0), 0u)
      << answer.error();
  EXPECT_EQ(silent.connections(), 1u) << "the dead bus is tried once, not once per provider";

  std::filesystem::create_symlink("/usr/share/zoneinfo/UTC", zone / "localtime");
  // Waiting here before touching the X resources fixes the order of the two events, which come
  // from independent sources.
  EXPECT_EQ(recorder.wait_for(1), std::vector<SystemEvent>{SystemEvent::clock_changed});
  ASSERT_EQ(std::system("echo 'Xft.dpi: 120' | xrdb -merge -"), 0);
  const std::vector<SystemEvent> both = {SystemEvent::clock_changed, SystemEvent::look_changed};
  EXPECT_EQ(recorder.wait_for(2), both);
  // The watcher ends before the folder it watches is removed.
  watcher.reset();
  std::filesystem::remove_all(zone);
}

// Sends a string where the sleep notice has a boolean, a string for Active, and a
// PropertiesChanged with one field in place of three. None may give an event or stop the watcher
// from hearing what follows.
TEST(EventsWatcher, MalformedNoticesAreIgnored) {
  auto logind = stand_in_logind(false, true);
  Recorder recorder;
  auto watcher = logind_watcher();
  ASSERT_TRUE(watcher->start(recorder.handler()));
  logind->emit("/org/freedesktop/login1", kManagerIface, "PrepareForSleep",
               g_variant_new("(s)", "yes"));
  logind->set_property(kSessionPath, kSessionIface, "Active", g_variant_new_string("no"));
  logind->emit(kSessionPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
               g_variant_new("(s)", kSessionIface));
  logind->emit(kSessionPath, kSessionIface, "Lock");  // the one well-formed notice
  // The Lock doubles as an end marker. The bus keeps the order of one sender's messages, so by the
  // time it is heard the malformed ones have been delivered, and it must still be the first event.
  EXPECT_EQ(recorder.wait_for(1), std::vector<SystemEvent>{SystemEvent::lock});
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(recorder.seen(), std::vector<SystemEvent>{SystemEvent::lock});
}

TEST(EventsWatcher, WithoutLogindTheAnswerSaysSoAndTheOtherSourcesStillDeliver) {
  const auto zone =
      std::filesystem::temp_directory_path() / ("skydrift-zone-" + std::to_string(getpid()));
  std::filesystem::create_directories(zone);
  auto options = desktop_options();
  options.zone_folder = zone.string();

  Recorder recorder;
  auto watcher = make_linux_event_source(options);  // every provider
  const auto answer = watcher->start(recorder.handler());
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().rfind("session notices: ", 0), 0u) << answer.error();
  EXPECT_NE(answer.error().find("org.freedesktop.login1"), std::string::npos) << answer.error();
  // Xvfb has neither Mutter nor DPMS: the display is noted after the session, once each.
  EXPECT_NE(answer.error().find("; display notices: "), std::string::npos) << answer.error();
  // The search starts at 1 to step over the note at the very beginning. Several providers need
  // logind, but their shared failure may appear once.
  EXPECT_EQ(answer.error().find("session notices: ", 1), std::string::npos) << answer.error();

  // The zone: a new link renamed into place, as timedatectl does; another file is no change.
  std::filesystem::create_symlink("/usr/share/zoneinfo/Europe/Paris", zone / "localtime.new");
  // The folder is watched for one name. A rename to "hosts" must give nothing; if it gave a clock
  // event, the exact list at the end of the test would have one too many.
  std::filesystem::rename(zone / "localtime.new", zone / "hosts");
  std::filesystem::create_symlink("/usr/share/zoneinfo/Europe/Paris", zone / "localtime.new");
  std::filesystem::rename(zone / "localtime.new", zone / "localtime");
  EXPECT_EQ(recorder.wait_for(1), std::vector<SystemEvent>{SystemEvent::clock_changed});

  // The look, from a portal that appeared after the watcher started.
  {
    StandIn portal(getenv("DBUS_SESSION_BUS_ADDRESS"), "org.freedesktop.portal.Desktop",
                   R"(<node><interface name="org.freedesktop.portal.Settings">
                        <signal name="SettingChanged">
                          <arg type="s"/><arg type="s"/><arg type="v"/></signal>
                      </interface></node>)",
                   {"/org/freedesktop/portal/desktop"});
    // A setting that has no bearing on the look, sent first so that the next one marks its
    // passing. Had it counted, the final list would hold a second look_changed.
    portal.emit("/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                "SettingChanged",
                g_variant_new("(ssv)", "org.gnome.desktop.privacy", "remember-recent-files",
                              g_variant_new_boolean(FALSE)));
    portal.emit("/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                "SettingChanged",
                g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme",
                              g_variant_new_uint32(1)));
    EXPECT_EQ(recorder.wait_for(2).back(), SystemEvent::look_changed);
  }

  // The X server's screensaver, with no screensaver service on the bus.
  ASSERT_EQ(std::system("xset s activate"), 0);
  auto seen = recorder.wait_for(3);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2], SystemEvent::screensaver_check);
  ASSERT_EQ(std::system("xset s reset"), 0);
  EXPECT_EQ(recorder.wait_for(4).size(), 4u);
  // The screensaver's start and its end give the same event: it says that the state should be
  // checked, not what it is.
  const std::vector<SystemEvent> expected = {SystemEvent::clock_changed, SystemEvent::look_changed,
                                             SystemEvent::screensaver_check,
                                             SystemEvent::screensaver_check};
  EXPECT_EQ(recorder.seen(), expected);
  watcher.reset();
  std::filesystem::remove_all(zone);
}

// The mode goes from 0 through 3, 1, -1 and back to 0. 3 gives screens_off, 1 adds nothing since
// the screens are off already, -1 leaves the known state alone, and 0 gives screens_on: four
// changes, two events.
TEST(EventsWatcher, MutterPowerSaveModeGivesScreensOffAndOn) {
  constexpr const char* kPath = "/org/gnome/Mutter/DisplayConfig";
  constexpr const char* kIface = "org.gnome.Mutter.DisplayConfig";
  StandIn mutter(getenv("DBUS_SESSION_BUS_ADDRESS"), kIface,
                 R"(<node><interface name="org.gnome.Mutter.DisplayConfig">
                      <property name="PowerSaveMode" type="i" access="readwrite"/>
                    </interface></node>)",
                 {kPath});
  mutter.set_property(kPath, kIface, "PowerSaveMode", g_variant_new_int32(0), false);
  Recorder recorder;
  auto watcher = make_linux_event_source(desktop_options(),
                                         providers(linux_events::make_display_power_provider));
  ASSERT_TRUE(watcher->start(recorder.handler()));
  mutter.set_property(kPath, kIface, "PowerSaveMode", g_variant_new_int32(3));   // off
  mutter.set_property(kPath, kIface, "PowerSaveMode", g_variant_new_int32(1));   // still off
  mutter.set_property(kPath, kIface, "PowerSaveMode", g_variant_new_int32(-1));  // unknown
  mutter.set_property(kPath, kIface, "PowerSaveMode", g_variant_new_int32(0));   // on
  const std::vector<SystemEvent> expected = {SystemEvent::screens_off, SystemEvent::screens_on};
  EXPECT_EQ(recorder.wait_for(2), expected);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(recorder.seen(), expected);
}

// The service is on the bus before the watcher starts. In the test without it, the same xset
// commands do give events.
TEST(EventsWatcher, TheScreensaverServiceIsHeardInsteadOfTheXServer) {
  StandIn screensaver(getenv("DBUS_SESSION_BUS_ADDRESS"), "org.freedesktop.ScreenSaver",
                      R"(<node><interface name="org.freedesktop.ScreenSaver">
                           <signal name="ActiveChanged"><arg type="b"/></signal>
                         </interface></node>)",
                      {"/org/freedesktop/ScreenSaver"});
  Recorder recorder;
  auto watcher = make_linux_event_source(desktop_options(),
                                         providers(linux_events::make_screensaver_provider));
  ASSERT_TRUE(watcher->start(recorder.handler()));
  ASSERT_EQ(std::system("xset s activate && xset s reset"), 0);  // not listened to now
  screensaver.emit("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged",
                   g_variant_new("(b)", TRUE));
  EXPECT_EQ(recorder.wait_for(1), std::vector<SystemEvent>{SystemEvent::screensaver_check});
  std::this_thread::sleep_for(200ms);
  // The size is what counts here: an event from the X server would be the same screensaver_check
  // as the service's, so listening to both would show as a larger number, not as a different
  // event.
  EXPECT_EQ(recorder.seen().size(), 1u);
}

TEST(EventsWatcher, NoBusAtAllIsNotedAndNothingBreaks) {
  const auto zone =
      std::filesystem::temp_directory_path() / ("skydrift-zone-nobus-" + std::to_string(getpid()));
  std::filesystem::create_directories(zone);
  auto options = desktop_options();
  options.system_bus_address = "unix:path=/nonexistent/skydrift-system-bus";
  options.zone_folder = zone.string();
  Recorder recorder;
  auto watcher =
      make_linux_event_source(options, providers(linux_events::make_logind_sleep_provider,
                                                 linux_events::make_session_lock_provider,
                                                 linux_events::make_clock_provider));
  const auto answer = watcher->start(recorder.handler());
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().rfind("session notices: ", 0), 0u) << answer.error();
  // Notes are joined with "; ", so the lack of a semicolon shows that the two providers that need
  // the system bus share one note.
  EXPECT_EQ(answer.error().find(';'), std::string::npos) << "one note: " << answer.error();
  // The events of the sources that did not start are not watched, with the note that says why;
  // the clock's are.
  const auto unwatched = watcher->unwatched();
  std::vector<std::string> names;
  for (const auto& [name, why] : unwatched) {
    names.push_back(name);
    EXPECT_EQ(why, answer.error()) << name;
  }
  // The sleep provider answers for sleep and wake, the lock provider for lock and unlock. The
  // comparison is exact, so the names must also come in alphabetical order, and the clock's event
  // must be absent.
  EXPECT_EQ(names, (std::vector<std::string>{"lock", "sleep", "unlock", "wake"}));

  // The clock needs no bus: a zone change still arrives.
  std::filesystem::create_symlink("/usr/share/zoneinfo/Europe/Paris", zone / "localtime.new");
  std::filesystem::rename(zone / "localtime.new", zone / "localtime");
  EXPECT_EQ(recorder.wait_for(1), std::vector<SystemEvent>{SystemEvent::clock_changed});
  watcher.reset();
  std::filesystem::remove_all(zone);
}

}  // namespace
}  // namespace skydrift
