// The core's system calls on Linux: localtime_r, timegm, tzset, pthread_setname_np.
#include <pthread.h>

#include <string>

#include "skydrift/schedule/system.hpp"

namespace skydrift::schedule {

std::optional<std::tm> local_fields(std::time_t when) {
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) return std::nullopt;
  return local;
}

// The fields are taken by value because timegm normalises the struct it is given.
std::optional<std::time_t> utc_moment(std::tm fields) {
  const std::time_t moment = timegm(&fields);
  // Since -1 is also the last second before 1970, that moment comes back empty too.
  if (moment == static_cast<std::time_t>(-1)) return std::nullopt;
  return moment;
}

void reread_time_zone() {
  tzset();
}

void name_thread(std::thread& thread, std::string_view name) {
  // The view need not end in a null character, which the call below requires.
  const std::string text(name);
  pthread_setname_np(thread.native_handle(), text.c_str());
}

}  // namespace skydrift::schedule
