// SetOnce<T>: a value written once during start-up and then read from any thread without a
// lock. A reader that comes before the write finds nothing and treats the thing as absent.
#pragma once

#include <atomic>
#include <optional>
#include <utility>

namespace skydrift {

template <class T>
class SetOnce {
 public:
  SetOnce() = default;
  SetOnce(const SetOnce&) = delete;
  SetOnce& operator=(const SetOnce&) = delete;

  // False (and the first value kept) when a value was already set.
  bool set(T value) {
    int expected = kEmpty;
    if (!state_.compare_exchange_strong(expected, kWriting, std::memory_order_acq_rel)) {
      return false;
    }
    value_.emplace(std::move(value));
    state_.store(kReady, std::memory_order_release);
    return true;
  }

  // Nothing until the value is set; then always the same value.
  const T* get() const {
    return state_.load(std::memory_order_acquire) == kReady ? &*value_ : nullptr;
  }
  bool is_set() const { return get() != nullptr; }

 private:
  static constexpr int kEmpty = 0, kWriting = 1, kReady = 2;
  std::atomic<int> state_{kEmpty};
  std::optional<T> value_;
};

}  // namespace skydrift
