/*
 * Sends page commands with raw JSON arguments through PageCommands and checks the exact reply, the
 * thread the work lands on and the effect on shows, settings and opened links. In the fixture a
 * command either runs on the main thread or becomes a job in async_jobs, while show_jobs holds the
 * work of making show windows, so a test decides when each step happens. The worker pool is then
 * tested with real threads, and the last test sends commands through page_command_part to an App
 * that first lacks and then holds its Shows and Panel.
 */
#include "main/page_commands.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

#include "main/about_links.hpp"
#include "main/page_command_part.hpp"
#include "main/standins.hpp"
#include "main/worker_pool.hpp"
#include "show/shows.hpp"
#include "support/eventually.hpp"
#include "support/fake_shell.hpp"

namespace skydrift::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Json = nlohmann::json;
using Reply = std::optional<std::expected<std::string, std::string>>;

// Writes calls and their arguments down as strings, so a test compares order and content in one
// go. state() leaves no entry, which is why panel_set, answered with the state, shows an empty
// list.
class RecordingPanel : public PanelCommands {
 public:
  void hello(const std::string& label, const Json& fonts) override {
    calls.push_back("hello " + label + " " + fonts.dump());
  }
  void ready(std::uint64_t seq) override { calls.push_back("ready " + std::to_string(seq)); }
  void painted(std::uint64_t seq, const Json& layout) override {
    calls.push_back("painted " + std::to_string(seq) + " " + layout.dump());
  }
  Json action(const std::string& name) override {
    calls.push_back("action " + name);
    return state();
  }
  Json state() override { return Json{{"state", "of the panel"}}; }
  void bye(const std::string& label) override { calls.push_back("bye " + label); }

  std::vector<std::string> calls;
};

class PageCommandsTest : public ::testing::Test {
 protected:
  PageCommandsTest() {
    shell.set_main_thread(std::this_thread::get_id());
    ShowsHooks hooks;
    hooks.log = [](std::string) {};
    hooks.spawn = show_jobs.spawner();
    hooks.sleep = [](std::chrono::duration<double>) {};
    shows = std::make_unique<Shows>(shell, facts, hooks);
    commands = std::make_unique<PageCommands>(
        PageCommandsDeps{shell,
                         *shows,
                         panel,
                         panel_side,
                         {},
                         [this](const std::string& url) { opened.push_back(url); },
                         async_jobs.spawner()});
  }

  // Sends one invoke and returns its reply once every job it started has run.
  Reply invoke(const std::string& command, const std::string& args, bool bytes = false) {
    // Shared, because the reply callback may run after handle() has returned. An empty outer
    // optional means no answer yet; inside it is either the reply's text or the rejection's.
    auto reply = std::make_shared<Reply>();
    commands->handle(PageCall{"panel-1", command, args, bytes,
                              [reply](std::expected<std::string, std::string> r) { *reply = r; }});
    // Panel commands have answered by now, since the caller is the main thread; accepted show
    // commands answer when their queued job runs.
    async_jobs.run_all();
    return *reply;
  }
  void made_ahead_show() {
    shell.set_main_thread(std::nullopt);  // the window is made on a worker
    // Queues the making of the window in show_jobs; run_next then makes it, which leaves show 1,
    // labelled show-1, as the current one.
    shows->prepare(1e9);
    show_jobs.run_next();
    shell.set_main_thread(std::this_thread::get_id());
  }

  FakeShell shell;
  FakeFacts facts;
  ManualJobs show_jobs;
  ManualJobs async_jobs;
  Panel panel{Settings{}, std::nullopt};
  RecordingPanel panel_side;
  std::vector<std::string> opened;
  // Declared last, so that they are destroyed first, commands before shows: both are built on the
  // members above.
  std::unique_ptr<Shows> shows;
  std::unique_ptr<PageCommands> commands;
};

struct Rejection {
  std::string command;
  std::string args;
  bool bytes;
  std::string text;
};

TEST_F(PageCommandsTest, RejectsWithTheBridgesTexts) {
  // Arguments that are no JSON object count as having no keys, so the first key in the command's
  // table is reported missing. 18446744073709551616 is 2^64, one more than a u64 holds; it is read
  // as a floating point number, hence an invalid type, whereas 4294967296, 2^32, is still an
  // integer and fails as an invalid value for u32. With a bytes payload the first key is named as
  // well.
  const Rejection cases[] = {
      {"Panel_set", R"({"key":"muted","value":true})", false, "Command Panel_set not found"},
      {"show", "{}", false, "Command show not found"},
      {"show_event", "{}", false, "command show_event missing required key id"},
      {"show_event", R"({"id":1})", false, "command show_event missing required key kind"},
      {"show_event", "[1, \"ready\"]", false, "command show_event missing required key id"},
      {"show_event", "not json", false, "command show_event missing required key id"},
      {"panel_set", R"({"key":"work"})", false, "command panel_set missing required key value"},
      {"show_event", R"({"id":-1,"kind":"ready"})", false,
       "invalid args `id` for command `show_event`: invalid value: integer `-1`, expected u64"},
      {"show_event", R"({"id":1.5,"kind":"ready"})", false,
       "invalid args `id` for command `show_event`: invalid type: floating point `1.5`, expected "
       "u64"},
      {"show_event", R"({"id":"1","kind":"ready"})", false,
       "invalid args `id` for command `show_event`: invalid type: string \"1\", expected u64"},
      {"show_event", R"({"id":null,"kind":"ready"})", false,
       "invalid args `id` for command `show_event`: invalid type: null, expected u64"},
      {"show_event", R"({"id":18446744073709551616,"kind":"ready"})", false,
       "invalid args `id` for command `show_event`: invalid type: floating point "
       "`1.8446744073709552e+19`, expected u64"},
      {"show_event", R"({"id":1,"kind":7})", false,
       "invalid args `kind` for command `show_event`: invalid type: integer `7`, expected a "
       "string"},
      {"show_done", R"({"id":1,"lines":{},"errors":["video: 4",3]})", false,
       "invalid args `errors` for command `show_done`: invalid type: integer `3`, expected a "
       "string"},
      {"show_done", R"({"id":1,"lines":{},"errors":"video: 4"})", false,
       "invalid args `errors` for command `show_done`: invalid type: string \"video: 4\", "
       "expected a sequence of strings"},
      {"pause_capture", R"({"id":1,"mask":"0","cols":4294967296,"rows":1,"mediaTime":11.5})", false,
       "invalid args `cols` for command `pause_capture`: invalid value: integer `4294967296`, "
       "expected u32"},
      {"pause_capture", R"({"id":1,"mask":"0","cols":1,"rows":1,"mediaTime":"11.5"})", false,
       "invalid args `mediaTime` for command `pause_capture`: invalid type: string \"11.5\", "
       "expected f64"},
      {"panel_ready", R"({"seq":true})", false,
       "invalid args `seq` for command `panel_ready`: invalid type: boolean `true`, expected u64"},
      {"open_url", R"({"url":["https://x"]})", false,
       "invalid args `url` for command `open_url`: invalid type: sequence, expected a string"},
      {"show_event", "", true,
       "command show_event expected a value for key id but the IPC call used a bytes payload"},
      {"panel_set", "", true,
       "command panel_set expected a value for key key but the IPC call used a bytes payload"},
  };
  for (const auto& c : cases) {
    const Reply reply = invoke(c.command, c.args, c.bytes);
    // Two separate checks, so a command that never answered is told apart from one that was
    // wrongly accepted; both also guard the error() below.
    ASSERT_TRUE(reply) << c.command << " " << c.args;
    ASSERT_FALSE(reply->has_value()) << c.command << " " << c.args;
    EXPECT_EQ(reply->error(), c.text);
  }
  EXPECT_THAT(panel_side.calls, IsEmpty()) << "a rejected call does nothing";
  EXPECT_FALSE(settings_snapshot(panel).muted);
}

struct Accepted {
  std::string command;
  std::string args;
  std::string reply;
  std::string panel_call;  // what reached the panel side, or empty
};

TEST_F(PageCommandsTest, AcceptsTheEdgeCasesAndReplies) {
  // The largest values that fit, 2^32 - 1 for cols and 2^64 - 1 for id, pass; so do an integer for
  // mediaTime, an unknown extra key, and an id that belongs to no show. A null value counts as
  // present, unlike a missing key. Empty argument text is enough for panel_bye, which needs no
  // key.
  const Accepted cases[] = {
      {"pause_capture", R"({"id":1,"mask":"0","cols":4294967295,"rows":1,"mediaTime":11})", "null",
       ""},
      {"show_event", R"({"id":18446744073709551615,"kind":"ready","extra":1})", "null", ""},
      {"show_done", R"({"id":9,"lines":null,"errors":[]})", "null", ""},
      {"panel_set", R"({"key":"work","value":null})", R"({"state":"of the panel"})", ""},
      {"panel_action", R"({"name":"close"})", R"({"state":"of the panel"})", "action close"},
      {"panel_action", R"({"name":"dance"})", R"({"state":"of the panel"})", "action dance"},
      {"panel_hello", R"({"fonts":{"ui":"Inter"}})", "null", R"(hello panel-1 {"ui":"Inter"})"},
      {"panel_ready", R"({"seq":3})", "null", "ready 3"},
      {"panel_painted", R"({"seq":3,"layout":[1,2]})", "null", "painted 3 [1,2]"},
      {"panel_bye", "{}", "null", "bye panel-1"},
      {"panel_bye", "", "null", "bye panel-1"},
      {"open_url", R"({"url":"https://elsewhere.example/"})", "null", ""},
  };
  for (const auto& c : cases) {
    panel_side.calls.clear();
    const Reply reply = invoke(c.command, c.args);
    ASSERT_TRUE(reply && reply->has_value())
        << c.command << " " << c.args << ": " << (reply ? reply->error() : "no reply");
    EXPECT_EQ(**reply, c.reply) << c.command;
    if (c.panel_call.empty())
      EXPECT_THAT(panel_side.calls, IsEmpty()) << c.command;
    else
      EXPECT_THAT(panel_side.calls, ElementsAre(c.panel_call)) << c.command;
  }
  EXPECT_EQ(settings_snapshot(panel).pomodoro_work_minutes, 1u) << "null counts as 0, then 1";
}

// `depth` arrays, one inside the other.
std::string nested(std::size_t depth) {
  // nested(2) is [[]]: valid JSON, so that depth is all there is to refuse.
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST_F(PageCommandsTest, AValueNestedTooDeeplyIsRefusedWithoutACrash) {
  // The argument object is the first level: 127 arrays inside it are the deepest accepted.
  const std::string too_deep =
      "invalid args `fonts` for command `panel_hello`: nested deeper "
      "than 128 levels";
  // The object counts as level 1, so 128 arrays inside it reach 129 and are refused; so is a
  // second object around 127 arrays, as 1 + 1 + 127 = 129. A million levels could overflow the
  // stack of a parser that recurses per level, so the refusal has to come before any such descent.
  const Rejection cases[] = {
      {"panel_hello", R"({"fonts":)" + nested(1'000'000) + "}", false, too_deep},
      {"panel_hello", R"({"fonts":)" + nested(128) + "}", false, too_deep},
      {"panel_hello", R"({"fonts":{"a":)" + nested(127) + "}}", false, too_deep},
      // Not an object at all: every key is missing, however deep it goes.
      {"panel_hello", nested(1'000'000), false, "command panel_hello missing required key fonts"},
      {"show_done", R"({"id":1,"lines":)" + nested(500'000) + R"(,"errors":[]})", false,
       "invalid args `lines` for command `show_done`: nested deeper than 128 levels"},
      // The first failing key in the table's order decides.
      {"show_done", R"({"lines":)" + nested(500) + "}", false,
       "command show_done missing required key id"},
  };
  for (const auto& c : cases) {
    const Reply reply = invoke(c.command, c.args, c.bytes);
    ASSERT_TRUE(reply) << c.command;
    ASSERT_FALSE(reply->has_value()) << c.command << " " << c.args.size();
    EXPECT_EQ(reply->error(), c.text);
  }
  EXPECT_THAT(panel_side.calls, IsEmpty());

  // As deep as allowed, and a member no handler reads, however deep: accepted.
  const Reply deepest = invoke("panel_hello", R"({"fonts":)" + nested(127) + "}");
  ASSERT_TRUE(deepest && deepest->has_value()) << (deepest ? deepest->error() : "no reply");
  const Reply ignored =
      invoke("panel_hello", R"({"extra":)" + nested(1'000'000) + R"(,"fonts":{}})");
  ASSERT_TRUE(ignored && ignored->has_value()) << (ignored ? ignored->error() : "no reply");
  // dump() writes arrays without spaces, so the recorded text equals nested(127): the deepest
  // accepted value arrives whole.
  EXPECT_THAT(panel_side.calls, ElementsAre("hello panel-1 " + nested(127), "hello panel-1 {}"));
}

TEST_F(PageCommandsTest, ShowCommandsRunOnTheWorkersAndBadOnesLeaveTheShowAlone) {
  made_ahead_show();
  // The show made above has id 1. Were 1.5 cut down to 1, this call would mark its page ready.
  invoke("show_event", R"({"id":1.5,"kind":"ready"})");
  invoke("show_event", R"({"id":-1,"kind":"ready"})");
  EXPECT_FALSE(shows->current()->page_ready);

  auto reply = std::make_shared<Reply>();
  // Not sent through invoke(), which would run the queued job at once and hide the waiting state.
  commands->handle(PageCall{"show-1", "show_event", R"({"id":1,"kind":"ready"})", false,
                            [reply](auto r) { *reply = r; }});
  EXPECT_FALSE(*reply) << "waits for a worker";
  EXPECT_EQ(async_jobs.pending(), 1u);
  async_jobs.run_all();
  EXPECT_EQ(**reply, "null");
  EXPECT_TRUE(shows->current()->page_ready);

  // One wrong element is enough to reject the whole list, and the check comes before the show is
  // touched.
  invoke("show_done", R"({"id":1,"lines":{},"errors":[1]})");
  EXPECT_TRUE(shows->current()) << "a rejected show_done does not end the show";
  // Error texts from the page do not keep the show from ending: it stops being the current one and
  // its window is destroyed.
  EXPECT_EQ(**invoke("show_done", R"({"id":1,"lines":{},"errors":["video: 4 broken"]})"), "null");
  EXPECT_FALSE(shows->current());
  EXPECT_THAT(shell.destroyed(), ElementsAre("show-1"));
}

TEST_F(PageCommandsTest, PanelCommandsFromAnotherThreadWaitForTheMainThread) {
  // Main-thread work is held until run_main(), and with no main thread set the test's own thread
  // counts as a foreign one.
  shell.queue_main(true);
  shell.set_main_thread(std::nullopt);
  auto reply = std::make_shared<Reply>();
  commands->handle(
      PageCall{"panel-1", "panel_ready", R"({"seq":2})", false, [reply](auto r) { *reply = r; }});
  EXPECT_FALSE(*reply);
  EXPECT_THAT(panel_side.calls, IsEmpty());
  EXPECT_EQ(async_jobs.pending(), 0u);
  shell.run_main();
  EXPECT_EQ(**reply, "null");
  EXPECT_THAT(panel_side.calls, ElementsAre("ready 2"));
}

TEST_F(PageCommandsTest, MutedReachesThePageOfTheCurrentShow) {
  made_ahead_show();
  // Changing the setting has a second effect besides the panel's reply: a script for the current
  // show's window. The script tests window.setMuted first, so a page that has not defined it does
  // not raise an error.
  const Reply reply = invoke("panel_set", R"({"key":"muted","value":true})");
  EXPECT_EQ(**reply, R"({"state":"of the panel"})");
  EXPECT_TRUE(settings_snapshot(panel).muted);
  ASSERT_FALSE(shell.evaluated().empty());
  EXPECT_EQ(shell.evaluated().back().label, "show-1");
  EXPECT_EQ(shell.evaluated().back().script, "window.setMuted && window.setMuted(true)");
}

TEST_F(PageCommandsTest, OpenUrlOpensExactlyTheFourAboutLinks) {
  const auto& links = about_links();
  ASSERT_EQ(links.size(), 4u);
  // Twelve calls, four openings: the comparison is exact, so a trailing slash or a leading space
  // is enough to miss. The reply is null either way, so it tells the page nothing about whether a
  // link opened.
  for (const auto& link : links) {
    EXPECT_EQ(**invoke("open_url", Json{{"url", link}}.dump()), "null");
    EXPECT_EQ(**invoke("open_url", Json{{"url", link + "/"}}.dump()), "null");
    EXPECT_EQ(**invoke("open_url", Json{{"url", " " + link}}.dump()), "null");
  }
  EXPECT_EQ(opened, links);
}

TEST_F(PageCommandsTest, TheTableHasTheTenCommandsOnTheirThreads) {
  std::vector<std::string> asynchronous;
  std::vector<std::string> main_thread;
  // The conditional yields a reference to one of the two lists, so the name is appended to the
  // right one. ElementsAre below compares order too, so moving a row within its group fails the
  // test.
  for (const auto& spec : page_command_table())
    (spec.asynchronous ? asynchronous : main_thread).emplace_back(spec.name);
  EXPECT_THAT(asynchronous, ElementsAre("show_event", "pause_capture", "show_done"));
  EXPECT_THAT(main_thread, ElementsAre("panel_hello", "panel_ready", "panel_painted", "panel_set",
                                       "panel_action", "panel_bye", "open_url"));
}

TEST(WorkerPool, RunsEveryJobOffTheCallersThread) {
  std::atomic<int> ran{0};
  std::atomic<int> on_caller{0};
  const auto caller = std::this_thread::get_id();
  {
    // The pool's destructor at the end of the inner block has to finish the posted jobs: the
    // counts are read right after it, and the jobs refer to local variables.
    WorkerPool pool(2);
    for (int i = 0; i < 100; ++i) {
      pool.post([&] {
        if (std::this_thread::get_id() == caller) ++on_caller;
        ++ran;
      });
    }
  }
  EXPECT_EQ(ran.load(), 100);
  EXPECT_EQ(on_caller.load(), 0);
}

// An idle app holds no worker: they end after the idle time and start again for the next job.
TEST(WorkerPool, IdleWorkersEndAndNewJobsStillRun) {
  WorkerPool pool(2, std::chrono::milliseconds(50));
  EXPECT_EQ(pool.live_workers(), 0u);
  std::promise<void> first;
  pool.post([&] { first.set_value(); });
  ASSERT_EQ(first.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  // Polled, because the worker ends some time after its 50 ms of idleness; the first job has to be
  // over before the second can show that workers start again.
  EXPECT_TRUE(eventually([&] { return pool.live_workers() == 0; }, std::chrono::seconds(30)));
  std::promise<std::thread::id> second;
  pool.post([&] { second.set_value(std::this_thread::get_id()); });
  auto ran = second.get_future();
  ASSERT_EQ(ran.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_NE(ran.get(), std::this_thread::get_id());
}

}  // namespace
}  // namespace skydrift::testing

namespace skydrift::testing {
namespace {

TEST(PageCommandPart, WaitsForTheAppThenServesItsShowsAndPanel) {
  StandinSingleInstance single;
  StandinLoginItem login;
  FakeShell shell;
  IconlessTray tray;
  FakeFacts facts;
  UnwatchedEvents events;
  shell.set_main_thread(std::this_thread::get_id());
  // Empty parts: the App holds neither Shows nor Panel until the test manages them below.
  App app(Ports{single, login, shell, tray, facts, events}, AppParts{});
  auto part = page_command_part();

  // Show commands are answered from a worker of a real pool, so the reply travels through a
  // promise and send() waits for it. The callback shares ownership of the promise.
  const auto send = [&](std::string command, std::string args) {
    auto reply = std::make_shared<std::promise<std::expected<std::string, std::string>>>();
    auto answer = reply->get_future();
    part(app,
         PageCall{"panel-1", std::move(command), std::move(args), false,
                  [reply](std::expected<std::string, std::string> r) { reply->set_value(r); }});
    EXPECT_EQ(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    return answer.get();
  };

  // Refused while the state is missing, but not for good: the same part serves later calls once
  // Shows and Panel are there.
  EXPECT_EQ(send("panel_action", R"({"name":"close"})").error(), "the app is not set up yet");

  ShowsHooks hooks;
  hooks.log = [](std::string) {};
  hooks.spawn = [](std::function<void()>) {};  // no window is ever made here
  ASSERT_TRUE(app.state().manage(std::make_shared<Shows>(shell, facts, hooks)));
  ASSERT_TRUE(app.state().manage(std::make_shared<Panel>(Settings{}, std::nullopt)));

  // The reply is the panel's state object, drawn after the change.
  const auto state = nlohmann::json::parse(*send("panel_set", R"({"key":"muted","value":true})"));
  EXPECT_EQ(state["muted"], true);
  EXPECT_EQ(state["version"], "1.0.0");
  EXPECT_TRUE(settings_snapshot(*app.state().try_get<Panel>()).muted);
  // No show was made here, yet the well-formed call is accepted; the next one is checked for its
  // keys just as in the fixture.
  EXPECT_EQ(*send("show_event", R"({"id":1,"kind":"ready"})"), "null") << "through the pool";
  EXPECT_EQ(send("show_event", R"({"id":1})").error(),
            "command show_event missing required key kind");
}

}  // namespace
}  // namespace skydrift::testing
