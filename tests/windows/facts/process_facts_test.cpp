// The process set with child processes the test starts, the CPU and memory samples, the away
// facts, the notification state and the known folders, on Wine's real objects.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/windows/common/handles.hpp"
#include "platform/windows/common/wide.hpp"
#include "platform/windows/facts/away.hpp"
#include "platform/windows/facts/processes.hpp"
#include "platform/windows/facts/shell_facts.hpp"
#include "platform/windows/facts/wts_info.hpp"

namespace skydrift::windows_facts {
namespace {

// Starts real child processes and asks the live system for the process set, the CPU and memory
// samples, the away facts and the shell facts. Child runs a copy of the stdin waiter under a
// chosen file name and holds it alive through a pipe, so a test has to keep the object in scope
// while it asks. The session decoding needs no live session: answer builds the bytes of a reply
// and away_facts_from reads them. Where a value depends on the machine, the tests check ranges,
// growth or endings instead of exact values.
std::wstring own_folder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// A copy of the stdin waiter under a given file name, running until the test ends.
class Child {
 public:
  explicit Child(const std::wstring& name) {
    // A folder per child: Wine's file names ignore case.
    static int made = 0;
    // The counter is shared by all children of this process: the first goes to child-1\, the next
    // to child-2\, so msedgewebview2.exe and MsEdgeWebView2.exe never overwrite one another.
    const std::wstring folder = own_folder() + L"child-" + std::to_wstring(++made) + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    path_ = folder + name;
    CopyFileW((own_folder() + L"stdin_waiter.exe").c_str(), path_.c_str(), FALSE);
    // Both pipe ends come out inheritable, though the child needs the read end alone.
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    // Leaving early keeps id_ at 0, which the tests assert against before they use the child. The
    // destructor still runs and removes the copied file.
    if (!CreatePipe(&read, &write, &inherit, 0)) return;
    // Closes this process's read end when the constructor returns; by then the child has inherited
    // its own.
    const win::UniqueHandle child_end(read);
    input_ = win::UniqueHandle(write);
    // If the child inherited the write end too, it would hold its own standard input open, and
    // closing input_ would not end its read loop.
    SetHandleInformation(write, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = read;
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command line, so it gets a buffer of its own. The quotes
    // keep a path with spaces together as one argument.
    std::wstring command = L"\"" + path_ + L"\"";
    if (CreateProcessW(path_.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                       nullptr, nullptr, &startup, &info)) {
      process_ = win::UniqueHandle(info.hProcess);
      CloseHandle(info.hThread);
      id_ = info.dwProcessId;
    }
  }
  ~Child() {
    // The order matters. Closing the pipe ends the child's read loop, the wait lets it exit, and a
    // program file can be deleted only once it no longer runs. The folder has to be empty before
    // RemoveDirectoryW takes it.
    input_.reset();
    if (process_) WaitForSingleObject(process_.get(), 10000);
    process_.reset();
    DeleteFileW(path_.c_str());
    RemoveDirectoryW(path_.substr(0, path_.find_last_of(L'\\')).c_str());
  }
  // A copy would delete the file and folder of a child that another object still runs.
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  std::uint32_t id() const { return id_; }

 private:
  std::wstring path_;
  win::UniqueHandle input_;
  win::UniqueHandle process_;
  std::uint32_t id_ = 0;
};

bool contains(const std::vector<std::uint32_t>& set, std::uint32_t id) {
  return std::find(set.begin(), set.end(), id) != set.end();
}

TEST(ProcessSet, OwnIdFirstThenTheWebViewChildrenOnly) {
  // Taken before the children start, so that the size check at the end does not assume the set was
  // this process alone.
  const auto alone = app_process_set();
  ASSERT_FALSE(alone.empty());
  EXPECT_EQ(alone.front(), GetCurrentProcessId());

  const Child webview(L"msedgewebview2.exe");
  const Child other(L"helper.exe");
  // The same letters in another case: the set must match the name exactly, even though the file
  // system does not.
  const Child wrong_case(L"MsEdgeWebView2.exe");
  ASSERT_NE(webview.id(), 0u);
  ASSERT_NE(other.id(), 0u);
  ASSERT_NE(wrong_case.id(), 0u);
  const auto set = app_process_set();
  ASSERT_FALSE(set.empty());
  EXPECT_EQ(set.front(), GetCurrentProcessId());
  EXPECT_TRUE(contains(set, webview.id()));
  EXPECT_FALSE(contains(set, other.id()));
  EXPECT_FALSE(contains(set, wrong_case.id()));
  // Exactly one more than before, so the WebView child is not listed twice and neither of the
  // others slipped in.
  EXPECT_EQ(set.size(), alone.size() + 1);
}

TEST(Samples, CountTheSetAndGrowWithWork) {
  const Child webview(L"msedgewebview2.exe");
  ASSERT_NE(webview.id(), 0u);
  const auto first = cpu_sample();
  // Some work of this process between the samples.
  volatile std::uint64_t sum = 0;
  // Spinning for 200 ms charges CPU time to this process. A sleep would leave process_time_100ns
  // about where it was, and the strict comparison below could fail.
  const ULONGLONG start = GetTickCount64();
  while (GetTickCount64() - start < 200) sum = sum + 1;
  const auto second = cpu_sample();
  // The set is asked for again here, which works because the child is still alive and the set has
  // not changed since the sample.
  EXPECT_EQ(second.processes, app_process_set().size());
  EXPECT_GE(second.processes, 2u);
  EXPECT_GT(second.process_time_100ns, first.process_time_100ns);
  EXPECT_GT(second.instant, first.instant);
  EXPECT_GT(second.system_total_100ns, 0u);
  EXPECT_LE(second.system_busy_100ns, second.system_total_100ns);
  EXPECT_GE(second.system_total_100ns, first.system_total_100ns);

  const auto memory = memory_sample();
  EXPECT_EQ(memory.processes, second.processes);
  // Wine reads PrivateUsage as 0; the working set is real.
  EXPECT_GT(memory.working_set_bytes, 1024u * 1024u);
  EXPECT_GE(processor_count(), 1u);
}

// Wine answers no WTSSessionInfoEx: the list holds the screensaver alone.
TEST(AwayFacts, WineGivesTheScreensaverAlone) {
  const auto facts = away_facts();
  ASSERT_EQ(facts.size(), 1u);
  EXPECT_EQ(facts[0], (AwayFact{"screensaver", screensaver_running()}));
  // The comparison above takes its expected value from the same function, so this line pins the
  // value itself.
  EXPECT_FALSE(screensaver_running());
}

// The answers Wine cannot give, decoded from the documented layout.
std::vector<std::byte> answer(DWORD level, WTS_CONNECTSTATE_CLASS state, LONG flags,
                              std::size_t size = sizeof(WtsInfoEx)) {
  WtsInfoEx info{};
  info.level = level;
  info.data.level1.session_state = state;
  info.data.level1.session_flags = flags;
  // The buffer starts at least as large as the structure so that the copy fits, and is cut
  // afterwards. For a size of 12, the whole structure is copied in and the resize keeps its first
  // 12 bytes.
  std::vector<std::byte> bytes(std::max(size, sizeof(info)));
  std::memcpy(bytes.data(), &info, sizeof(info));
  bytes.resize(size);
  return bytes;
}

// A usable answer gives lock, session and screensaver in that order. Flags of 1 and -1 both read
// as not locked, and a disconnected session reads as away. With another level, too few bytes or no
// answer, the first two entries are left out instead of being reported as false.
TEST(AwayFacts, DecodedFromTheSessionAnswer) {
  struct Case {
    const char* what;
    // No value means the query failed, which differs from an answer that came back too short.
    std::optional<std::vector<std::byte>> bytes;
    bool screensaver;
    std::vector<AwayFact> facts;
  };
  const std::vector<Case> cases = {
      {"locked, active",
       answer(1, WTSActive, kWtsSessionStateLock),
       false,
       {{"lock", true}, {"session", false}, {"screensaver", false}}},
      {"unlocked, active",
       answer(1, WTSActive, 1),
       true,
       {{"lock", false}, {"session", false}, {"screensaver", true}}},
      {"unknown lock, disconnected",
       answer(1, WTSDisconnected, -1),
       false,
       {{"lock", false}, {"session", true}, {"screensaver", false}}},
      {"another level",
       answer(2, WTSActive, kWtsSessionStateLock),
       false,
       {{"screensaver", false}}},
      {"a short answer",
       answer(1, WTSActive, kWtsSessionStateLock, 12),
       false,
       {{"screensaver", false}}},
      {"a failed query", std::nullopt, true, {{"screensaver", true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The span only views the bytes, which stay alive in cases for the whole loop.
    std::optional<std::span<const std::byte>> span;
    if (c.bytes) span = std::span<const std::byte>(*c.bytes);
    EXPECT_EQ(away_facts_from(span, c.screensaver), c.facts);
  }
}

TEST(ShellFacts, NotificationStateIsAStateNumber) {
  const auto state = notification_state();
  ASSERT_TRUE(state) << state.error();
  // The state depends on the desktop the test runs on, so just the range is checked.
  EXPECT_GE(*state, 1u);
  EXPECT_LE(*state, 7u);
}

TEST(ShellFacts, KnownFolders) {
  const auto settings = settings_folder();
  const auto desktop = desktop_folder();
  ASSERT_TRUE(settings);
  ASSERT_TRUE(desktop);
  // The part before this differs with the user, so the ending is compared.
  EXPECT_TRUE(settings->ends_with("\\AppData\\Roaming")) << *settings;
  EXPECT_TRUE(desktop->ends_with("\\Desktop")) << *desktop;
  const std::string temp = temp_folder();
  ASSERT_FALSE(temp.empty());
  // The folder comes without a closing backslash, so code that joins a file name to it has to add
  // one.
  EXPECT_NE(temp.back(), '\\');
  const DWORD attributes = GetFileAttributesW(win::widen(temp).c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so without this check a
  // missing folder would pass the next line.
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

TEST(ShellFacts, OpeningWhatIsNotThereIsAnError) {
  const auto opened = open_with_shell("C:\\no such folder\\no such file.skydrift-test");
  ASSERT_FALSE(opened);
  EXPECT_TRUE(opened.error().starts_with("ShellExecuteW: ")) << opened.error();
}

}  // namespace
}  // namespace skydrift::windows_facts
