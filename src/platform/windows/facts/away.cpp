#include "platform/windows/facts/away.hpp"

#include <windows.h>
#include <wtsapi32.h>

#include <cstring>

#include "platform/windows/facts/wts_info.hpp"

namespace skydrift::windows_facts {

bool screensaver_running() {
  BOOL running = FALSE;
  if (!SystemParametersInfoW(SPI_GETSCREENSAVERRUNNING, 0, &running, 0)) return false;
  return running != FALSE;
}

std::vector<AwayFact> away_facts_from(std::optional<std::span<const std::byte>> answer,
                                      bool screensaver) {
  std::vector<AwayFact> facts;
  // Only as much as the system says it wrote is read.
  if (answer && answer->size() >= sizeof(WtsInfoEx)) {
    WtsInfoEx info{};
    std::memcpy(&info, answer->data(), sizeof(info));
    if (info.level == 1) {
      facts.emplace_back("lock", info.data.level1.session_flags == kWtsSessionStateLock);
      facts.emplace_back("session", info.data.level1.session_state != WTSActive);
    }
  }
  facts.emplace_back("screensaver", screensaver);
  return facts;
}

std::vector<AwayFact> away_facts() {
  std::optional<std::span<const std::byte>> answer;
  DWORD session = 0;
  LPWSTR buffer = nullptr;
  DWORD bytes = 0;
  const bool queried = ProcessIdToSessionId(GetCurrentProcessId(), &session) &&
                       WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, session,
                                                   kWtsSessionInfoEx, &buffer, &bytes);
  if (queried && buffer) answer = std::span(reinterpret_cast<const std::byte*>(buffer), bytes);
  auto facts = away_facts_from(answer, screensaver_running());
  if (buffer) WTSFreeMemory(buffer);
  return facts;
}

}  // namespace skydrift::windows_facts
