// The WTSSessionInfoEx answer as the WTS API documents it; the cross headers lack it.
#pragma once

#include <windows.h>
#include <wtsapi32.h>

namespace skydrift::windows_facts {

inline constexpr auto kWtsSessionInfoEx = static_cast<WTS_INFO_CLASS>(25);
inline constexpr LONG kWtsSessionStateLock = 0;

struct WtsInfoExLevel1 {
  ULONG session_id;
  WTS_CONNECTSTATE_CLASS session_state;
  LONG session_flags;
  WCHAR win_station_name[33];
  WCHAR user_name[21];
  WCHAR domain_name[18];
  LARGE_INTEGER logon_time;
  LARGE_INTEGER connect_time;
  LARGE_INTEGER disconnect_time;
  LARGE_INTEGER last_input_time;
  LARGE_INTEGER current_time;
  DWORD incoming_bytes;
  DWORD outgoing_bytes;
  DWORD incoming_frames;
  DWORD outgoing_frames;
  DWORD incoming_compressed_bytes;
  DWORD outgoing_compressed_bytes;
};

struct WtsInfoEx {
  DWORD level;
  union {
    WtsInfoExLevel1 level1;
  } data;
};

}  // namespace skydrift::windows_facts
