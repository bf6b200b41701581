// ManagedState: the objects the app keeps for the whole run, one per type, reachable from
// every handler through the app handle.
#pragma once

#include <fmt/core.h>

#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <typeinfo>

namespace skydrift {

// The readable name of a type, e.g. "skydrift::Panel".
std::string readable_type_name(const std::type_info& type);

class ManagedState {
 public:
  // Registers `object` as the one T. A second T is refused with
  // "state for type '{}' is already being managed" (a programming error: start-up stops).
  template <class T>
  std::expected<T*, std::string> manage(std::shared_ptr<T> object) {
    std::lock_guard lock(mutex_);
    auto [it, added] = objects_.try_emplace(std::type_index(typeid(T)), object);
    if (!added) {
      return std::unexpected(fmt::format("state for type '{}' is already being managed",
                                         readable_type_name(typeid(T))));
    }
    return object.get();
  }

  // The registered T, or nothing before it is registered.
  template <class T>
  T* try_get() const {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(std::type_index(typeid(T)));
    return it == objects_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> objects_;
};

}  // namespace skydrift
