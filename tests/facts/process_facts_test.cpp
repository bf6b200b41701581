// The process set over a real process tree: copies of a shell named like WebKit's helper
// processes, started below this test (child and grandchild), beside a foreign one and one
// below a process that is not kept.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "../support/eventually.hpp"
#include "platform/linux/facts/linux_system_facts.hpp"
#include "platform/linux/facts/processes.hpp"
#include "sys/samples.hpp"

namespace skydrift {
namespace {

namespace fs = std::filesystem;

// Runs `program -c script` as a child of this process, in a process group of its own so that
// its whole tree (down to the `sleep`s, which hold the test's output open) can be killed.
pid_t spawn(const fs::path& program, const std::string& script) {
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    execl(program.c_str(), program.c_str(), "-c", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(pid, pid);  // also here, so that a kill right after the fork reaches the group
  return pid;
}

std::optional<std::uint32_t> child_named(std::uint32_t parent, const std::string& name) {
  for (const auto& row : linux_facts::process_rows()) {
    if (row.parent == parent && row.name == name) return row.pid;
  }
  return std::nullopt;
}

bool wait_for(const std::function<bool()>& done) {
  return testing::eventually(done, std::chrono::seconds(20));
}

class ProcessTree : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("skydrift-procs-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    for (const char* name : {"WebKitWebProcess", "WebKitNetworkProcess", "helper"}) {
      fs::copy_file("/bin/sh", dir_ / name, fs::copy_options::overwrite_existing);
      fs::permissions(dir_ / name, fs::perms::owner_all);
    }
  }

  void TearDown() override {
    for (pid_t group : groups_) kill(-group, SIGKILL);
    for (pid_t pid : children_) waitpid(pid, nullptr, 0);
    std::error_code error;
    fs::remove_all(dir_, error);
  }

  fs::path dir_;
  std::vector<pid_t> children_;  // not yet waited for
  std::vector<pid_t> groups_;    // every tree started, killed at the end
};

TEST_F(ProcessTree, AppWithChildAndGrandchildButNotOthers) {
  const auto self = static_cast<std::uint32_t>(getpid());
  const auto web = dir_ / "WebKitWebProcess";
  const auto network = dir_ / "WebKitNetworkProcess";
  // ": ;" after each command keeps the shell from exec-ing it in its own place.
  const pid_t child = spawn(web, "'" + network.string() + "' -c 'sleep 60; :'; :");
  children_.push_back(child);
  groups_.push_back(child);
  // A web process below a helper the set does not keep.
  const pid_t helper = spawn(dir_ / "helper", "'" + web.string() + "' -c 'sleep 60; :'; :");
  children_.push_back(helper);
  groups_.push_back(helper);
  // A web process of someone else: its parent leaves at once, so it hangs below init.
  const pid_t orphaner = spawn("/bin/sh", "'" + web.string() + "' -c 'sleep 60; :' & echo $! >'" +
                                              (dir_ / "foreign.pid").string() + "'");
  groups_.push_back(orphaner);  // the foreign one stays in its group
  waitpid(orphaner, nullptr, 0);

  std::optional<std::uint32_t> grandchild, under_helper;
  ASSERT_TRUE(wait_for([&] {
    grandchild = child_named(static_cast<std::uint32_t>(child), "WebKitNetworkProcess");
    under_helper = child_named(static_cast<std::uint32_t>(helper), "WebKitWebProcess");
    return grandchild && under_helper;
  })) << "the process tree did not come up";
  std::uint32_t foreign = 0;
  ASSERT_TRUE(wait_for([&] {
    std::ifstream file(dir_ / "foreign.pid");
    return static_cast<bool>(file >> foreign) && foreign > 0;
  }));

  // The names are whole, past the kernel's 15-character short name.
  const auto rows = linux_facts::process_rows();
  const auto row = std::ranges::find(rows, static_cast<std::uint32_t>(child), &ProcessRow::pid);
  ASSERT_NE(row, rows.end());
  EXPECT_EQ(row->name, "WebKitWebProcess");

  auto facts = make_linux_system_facts();
  const auto set = facts->app_process_set();
  const std::vector<std::uint32_t> expected = {self, static_cast<std::uint32_t>(child),
                                               *grandchild};
  EXPECT_EQ(set, expected);

  // The samples cover the same processes.
  const auto first = facts->cpu_sample();
  volatile std::uint64_t spin = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < until) spin = spin + 1;
  const auto second = facts->cpu_sample();
  EXPECT_EQ(first.processes, 3u);
  EXPECT_EQ(second.processes, 3u);
  EXPECT_GT(second.instant, first.instant);
  EXPECT_GT(second.process_time_100ns, first.process_time_100ns) << "this process was busy";
  EXPECT_GT(cpu_percent_of_one_core(first, second), 0.0);
  EXPECT_GT(second.system_total_100ns, first.system_total_100ns);
  EXPECT_LE(second.system_busy_100ns, second.system_total_100ns);

  const auto memory = facts->memory_sample();
  EXPECT_EQ(memory.processes, 3u);
  EXPECT_GT(memory.private_bytes, 0u);
  EXPECT_GE(memory.working_set_bytes, memory.private_bytes);

  // When the web processes are gone, the app is alone again.
  for (pid_t pid : children_) kill(-pid, SIGKILL);
  for (pid_t pid : children_) waitpid(pid, nullptr, 0);
  children_.clear();
  EXPECT_TRUE(wait_for([&] { return facts->app_process_set() == std::vector{self}; }));
}

TEST(ProcessRows, AMissingProcFolderGivesNoRows) {
  EXPECT_TRUE(linux_facts::process_rows("/nonexistent-proc").empty());
}

}  // namespace
}  // namespace skydrift
