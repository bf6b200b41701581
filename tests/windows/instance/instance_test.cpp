// The single instance on Wine's real mutex and windows: the running copy's objects, a second
// copy in another process handing over, and what bad hand-overs get.
#include <fmt/core.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "main/handover.hpp"
#include "platform/windows/common/handles.hpp"
#include "platform/windows/common/wide.hpp"
#include "platform/windows/instance/windows_single_instance.hpp"

namespace skydrift::win_instance {
namespace {

// Names of this test process's own, so that runs side by side do not meet.
std::string test_bundle() {
  // Stays the same throughout one process, so objects made in the same test meet under one name. A
  // child process has another id and must be told its parent's name.
  return fmt::format("com.brightmoor.skydrift-test{}", ::GetCurrentProcessId());
}

// One launch as the running copy received it from a second copy.
struct Taken {
  std::vector<std::string> args;
  std::string cwd;
};

// A running copy together with what it reports. lines and taken are declared before instance, so
// they exist before its callbacks can write to them and outlive it. The callbacks hold this
// object's address, so it has to stay where it was made.
struct Running {
  std::vector<std::string> lines;
  std::vector<Taken> taken;
  WindowsSingleInstance instance;
  explicit Running(InstanceOptions options)
      : instance([this](std::string line) { lines.push_back(std::move(line)); }, options) {}
  // True when this object became the running copy. The callback given here runs later, once for
  // each launch handed over, and adds it to taken.
  bool start() {
    return instance.become_running_copy({"skydrift.exe"}, [this](auto args, auto cwd) {
      taken.push_back({std::move(args), std::move(cwd)});
    });
  }
};

InstanceOptions options_for(std::string bundle) {
  InstanceOptions options;
  options.bundle = std::move(bundle);
  return options;
}

TEST(WinSingleInstance, TheRunningCopysObjectsCarryTheirNames) {
  Running running(options_for(test_bundle()));
  ASSERT_TRUE(running.start());
  // The names are part of the agreement between copies: the bundle with -sic is the window class,
  // with -siw the title and with -sim the mutex.
  HWND window = ::FindWindowW(win::widen(test_bundle() + "-sic").c_str(),
                              win::widen(test_bundle() + "-siw").c_str());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window, running.instance.window());
  EXPECT_FALSE(::IsWindowVisible(window));
  const LONG_PTR ex_style = ::GetWindowLongPtrW(window, GWL_EXSTYLE);
  EXPECT_NE(ex_style & WS_EX_TOOLWINDOW, 0);
  EXPECT_NE(ex_style & WS_EX_NOACTIVATE, 0);
  // The mutex is there and owned.
  win::UniqueHandle again(
      ::CreateMutexW(nullptr, FALSE, win::widen(test_bundle() + "-sim").c_str()));
  // CreateMutexW also returns a handle when the name exists already, so only the last error tells
  // the two apart. It has to be read before another Windows call can replace it.
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
}

TEST(WinSingleInstance, ASecondCopyInThisProcessHandsOverAndDoesNotRun) {
  Running running(options_for(test_bundle()));
  ASSERT_TRUE(running.start());
  WindowsSingleInstance second([](std::string) {}, options_for(test_bundle()));
  // A path with spaces and an argument outside ASCII, both of which must arrive byte for byte.
  const std::vector<std::string> args = {"C:\\Program Files\\Skydrift\\skydrift.exe", "--autostart",
                                         "\xC3\xA9t\xC3\xA9"};
  // The first copy's window belongs to this same thread, so the hand-over is complete when the
  // call returns and taken can be checked without pumping messages.
  EXPECT_FALSE(second.become_running_copy(args, [](auto, auto) { ADD_FAILURE(); }));
  EXPECT_EQ(second.window(), nullptr);
  ASSERT_EQ(running.taken.size(), 1u);
  EXPECT_EQ(running.taken[0].args, args);
  wchar_t folder[MAX_PATH];
  ::GetCurrentDirectoryW(MAX_PATH, folder);
  // Both copies live in this process, so the folder handed over is this process's own.
  EXPECT_EQ(running.taken[0].cwd, win::narrow(folder));
  EXPECT_TRUE(running.lines.empty());
}

TEST(WinSingleInstance, ASecondCopyWithoutTheWindowGivesUpAndDoesNotRun) {
  // A bundle of its own, so that no window carries the matching names.
  const std::string bundle = test_bundle() + "-nowindow";
  // Someone holds the mutex but has no window.
  win::UniqueHandle held(::CreateMutexW(nullptr, TRUE, win::widen(bundle + "-sim").c_str()));
  ASSERT_TRUE(held);
  InstanceOptions options = options_for(bundle);
  // Three tries, 1 ms apart, keep the search for the window short.
  options.tries = 3;
  options.between = std::chrono::milliseconds(1);
  WindowsSingleInstance second([](std::string) {}, options);
  // No hand-over took place, and still the answer is false: a held mutex is enough to keep a
  // second copy from running.
  EXPECT_FALSE(second.decide({"skydrift.exe"}));
}

// Not a test of its own (disabled): the next test runs it as its child, a second copy in a
// process of its own.
TEST(WinSingleInstance, DISABLED_ChildSecondCopy) {
  const char* bundle = std::getenv("SKYDRIFT_TEST_SECOND_COPY");
  // Without the variable there is no running copy to hand over to, as when someone runs the
  // disabled tests by hand.
  ASSERT_NE(bundle, nullptr) << "run only by ASecondProcessHandsOverAndEndsWithZero";
  WindowsSingleInstance second([](std::string) {}, options_for(bundle));
  // Ends the process at once with a code for the parent: 0 when this copy must not run, 3 when it
  // would have. Leaving through the test framework would give the framework's own code.
  std::_Exit(second.decide({"child.exe", "--from-child"}) ? 3 : 0);
}

TEST(WinSingleInstance, ASecondProcessHandsOverAndEndsWithZero) {
  Running running(options_for(test_bundle()));
  ASSERT_TRUE(running.start());
  wchar_t self[MAX_PATH];
  ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  // The child is started with this process's environment, so the variable has to be set before
  // CreateProcessW; it is removed again right after.
  ASSERT_TRUE(
      ::SetEnvironmentVariableW(L"SKYDRIFT_TEST_SECOND_COPY", win::widen(test_bundle()).c_str()));
  // The filter picks the single child test, which runs only because disabled tests are switched
  // on.
  std::wstring command = L"\"" + std::wstring(self) +
                         L"\" --gtest_also_run_disabled_tests "
                         L"--gtest_filter=WinSingleInstance.DISABLED_ChildSecondCopy";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &child));
  ::SetEnvironmentVariableW(L"SKYDRIFT_TEST_SECOND_COPY", nullptr);
  // Owned from here on, so both handles are closed even when an ASSERT below leaves the test.
  win::UniqueHandle process(child.hProcess), thread(child.hThread);
  // The running copy's window lives on this thread: keep its messages flowing meanwhile.
  const DWORD deadline = ::GetTickCount() + 30000;
  for (;;) {
    // Wakes when the child ends, when a message comes, or after a second so that the deadline is
    // looked at. A message sent from another process is delivered while this thread looks for
    // messages; with a plain wait on the child, both sides would wait for each other.
    const DWORD woke = ::MsgWaitForMultipleObjects(1, &child.hProcess, FALSE, 1000, QS_ALLINPUT);
    if (woke == WAIT_OBJECT_0) break;
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    ASSERT_LT(::GetTickCount(), deadline) << "the second copy did not end";
  }
  // Neither 0 nor 3, so a code that was not filled in cannot pass for one of the child's answers.
  DWORD code = 99;
  ASSERT_TRUE(::GetExitCodeProcess(process.get(), &code));
  EXPECT_EQ(code, 0u);
  ASSERT_EQ(running.taken.size(), 1u);
  EXPECT_EQ(running.taken[0].args, (std::vector<std::string>{"child.exe", "--from-child"}));
}

// Sends WM_COPYDATA straight to the running copy's window, past the code a second copy would use,
// so sender, tag and bytes can be wrong one at a time.
class WinBadHandover : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(running_.start()); }
  LRESULT send(HWND sender, ULONG_PTR tag, const std::string& bytes,
               std::optional<DWORD> size = std::nullopt) {
    COPYDATASTRUCT data{};
    data.dwData = tag;
    data.cbData = size.value_or(static_cast<DWORD>(bytes.size()));
    // The structure wants a pointer to non-const data. The bytes stay valid throughout, because
    // SendMessageW returns after the window has handled the message.
    data.lpData = const_cast<char*>(bytes.data());
    return ::SendMessageW(running_.instance.window(), WM_COPYDATA, reinterpret_cast<WPARAM>(sender),
                          reinterpret_cast<LPARAM>(&data));
  }
  Running running_{options_for(test_bundle())};
  // A message-only window, which is never shown and serves as a proper sender.
  win::UniqueHwnd own_{
      ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)};
};

TEST_F(WinBadHandover, EachIsIgnoredWithOneLine) {
  const std::string good = encode_handover("C:\\", {"a.exe"});
  HWND gone =
      ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ::DestroyWindow(gone);
  // One byte over the limit, the smallest size that is too large.
  std::string huge(kMaxHandoverBytes + 1, 'a');
  struct Case {
    HWND sender;
    ULONG_PTR tag;
    std::string bytes;
    std::string line;
  };
  const std::vector<Case> cases = {
      {own_.get(), 7, good, "second launch: a hand-over was dropped (dwData 7)"},
      {nullptr, kHandoverData, good,
       "second launch: a hand-over was dropped (not a window of this user's session)"},
      {gone, kHandoverData, good,
       "second launch: a hand-over was dropped (not a window of this user's session)"},
      {own_.get(), kHandoverData, huge,
       fmt::format("second launch: a hand-over was dropped (more than {} bytes)",
                   kMaxHandoverBytes)},
      {own_.get(), kHandoverData, "", "second launch: a hand-over was dropped (an empty message)"},
  };
  // In each case one thing is wrong and the rest is good, so the line shows which check refused
  // it.
  for (const Case& c : cases) {
    running_.lines.clear();
    // A dropped message is answered with TRUE as well, so the sender cannot tell from the result;
    // the line is where the refusal shows.
    EXPECT_EQ(send(c.sender, c.tag, c.bytes), TRUE);
    EXPECT_EQ(running_.lines, std::vector<std::string>{c.line}) << c.line;
  }
  EXPECT_TRUE(running_.taken.empty());
  // The same message from a window of this user's session is taken.
  running_.lines.clear();
  // The object that refused all the cases takes this one, so a bad message does not block later
  // ones.
  send(own_.get(), kHandoverData, good);
  ASSERT_EQ(running_.taken.size(), 1u);
  EXPECT_EQ(running_.taken[0].args, std::vector<std::string>{"a.exe"});
  EXPECT_TRUE(running_.lines.empty());
}

// Bytes that are not UTF-8 still make a launch: they arrive as U+FFFD.
TEST_F(WinBadHandover, BytesThatAreNotUtf8ArriveAsReplacementCharacters) {
  // The length is given because the text holds a null, which separates the folder from the first
  // argument: "C:\", then "a", the byte FF and "b", 7 bytes in all. The literal is split because
  // "\xFFb" would be read as one longer hex escape.
  EXPECT_EQ(send(own_.get(), kHandoverData,
                 std::string("C:\\\0a\xFF"
                             "b",
                             7)),
            TRUE);
  ASSERT_EQ(running_.taken.size(), 1u);
  EXPECT_EQ(running_.taken[0].cwd, "C:\\");
  // The single bad byte becomes the three bytes EF BF BD, and the letters on both sides of it
  // stay.
  EXPECT_EQ(running_.taken[0].args, std::vector<std::string>{"a\xEF\xBF\xBD"
                                                             "b"});
  EXPECT_TRUE(running_.lines.empty());
}

TEST(WinSenderCheck, OwnWindowsPassAndNothingElse) {
  win::UniqueHwnd own(
      ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr));
  EXPECT_TRUE(same_user_and_session(own.get()));
  EXPECT_FALSE(same_user_and_session(nullptr));
  // A number that did not come from creating a window must be refused just as null is.
  EXPECT_FALSE(same_user_and_session(reinterpret_cast<HWND>(static_cast<LONG_PTR>(0x7FFF0))));
}

}  // namespace
}  // namespace skydrift::win_instance
