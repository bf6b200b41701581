#include "platform/windows/facts/processes.hpp"

#include <windows.h>
// Toolhelp and PSAPI need windows.h first.
#include <psapi.h>
#include <tlhelp32.h>

#include <chrono>

#include "platform/windows/common/handles.hpp"
#include "platform/windows/common/wide.hpp"
#include "sys/process_set.hpp"
#include "sys/samples.hpp"

namespace skydrift::windows_facts {

namespace {

std::uint64_t time_of(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

double monotonic_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::vector<std::uint32_t> app_process_set() {
  const auto self = static_cast<std::uint32_t>(GetCurrentProcessId());
  std::vector<ProcessRow> rows;
  const win::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (snapshot) {
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
      std::string name = win::narrow(entry.szExeFile);
      if (entry.th32ProcessID == self || name == kWebView2ProcessName) {
        rows.push_back({entry.th32ProcessID, entry.th32ParentProcessID, std::move(name)});
      }
    }
  }
  return process_set_closure(self, rows,
                             [](std::string_view name) { return name == kWebView2ProcessName; });
}

CpuSample cpu_sample() {
  CpuSample sample;
  sample.instant = monotonic_seconds();
  for (const auto id : app_process_set()) {
    const win::UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!process || !GetProcessTimes(process.get(), &created, &exited, &kernel, &user)) continue;
    sample.process_time_100ns += time_of(kernel) + time_of(user);
    ++sample.processes;
  }
  FILETIME idle{}, kernel{}, user{};
  if (GetSystemTimes(&idle, &kernel, &user)) {
    sample.system_busy_100ns = system_busy_time(time_of(kernel), time_of(user), time_of(idle));
    sample.system_total_100ns = time_of(kernel) + time_of(user);
  }
  return sample;
}

MemorySample memory_sample() {
  MemorySample sample;
  for (const auto id : app_process_set()) {
    win::UniqueHandle process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, id));
    if (!process)
      process = win::UniqueHandle(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    if (!process) continue;
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(process.get(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof(counters))) {
      continue;
    }
    sample.private_bytes += counters.PrivateUsage;
    sample.working_set_bytes += counters.WorkingSetSize;
    ++sample.processes;
  }
  return sample;
}

std::uint32_t processor_count() {
  const DWORD count = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  return count > 0 ? static_cast<std::uint32_t>(count) : 1u;
}

}  // namespace skydrift::windows_facts
