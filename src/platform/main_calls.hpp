// Calls that a worker hands to the main loop and waits for. When the loop has ended, waiting
// callers get an error instead of blocking for ever. Each system's shell gives its loop: one
// with is_main_thread() and post(std::function<void()>).
#pragma once

#include <condition_variable>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace skydrift {

template <typename Loop>
class MainCalls {
 public:
  explicit MainCalls(Loop& loop) : loop_(loop) {}

  // Runs `work` on the main thread (at once when called there) and returns its result.
  template <typename Work>
  auto call(Work work) -> std::expected<std::invoke_result_t<Work&>, std::string> {
    using Result = std::invoke_result_t<Work&>;
    if (loop_.is_main_thread()) {
      if constexpr (std::is_void_v<Result>) {
        work();
        return {};
      } else {
        return work();
      }
    }
    auto waiter = std::make_shared<Waiter>();
    {
      std::lock_guard lock(mutex_);
      if (ended_) return std::unexpected(std::string(kEnded));
      waiters_.insert(waiter);
    }
    using Value = std::conditional_t<std::is_void_v<Result>, std::monostate, Result>;
    auto slot = std::make_shared<std::optional<Value>>();
    loop_.post([waiter, slot, work = std::move(work)]() mutable {
      if constexpr (std::is_void_v<Result>) {
        work();
        slot->emplace();
      } else {
        slot->emplace(work());
      }
      waiter->settle(true);
    });
    const bool ran = waiter->wait();
    {
      std::lock_guard lock(mutex_);
      waiters_.erase(waiter);
    }
    if (!ran || !slot->has_value()) return std::unexpected(std::string(kEnded));
    if constexpr (std::is_void_v<Result>) {
      return {};
    } else {
      return std::move(**slot);
    }
  }

  // The loop has ended: wakes every waiting caller and refuses later calls.
  void end() {
    std::lock_guard lock(mutex_);
    ended_ = true;
    for (const auto& waiter : waiters_) waiter->settle(false);
  }

  static constexpr std::string_view kEnded = "the main loop has ended";

 private:
  struct Waiter {
    std::mutex mutex;
    std::condition_variable settled;
    std::optional<bool> ran;
    void settle(bool value) {
      std::lock_guard lock(mutex);
      if (!ran) ran = value;
      settled.notify_all();
    }
    bool wait() {
      std::unique_lock lock(mutex);
      settled.wait(lock, [this] { return ran.has_value(); });
      return *ran;
    }
  };

  Loop& loop_;
  std::mutex mutex_;
  bool ended_ = false;
  std::set<std::shared_ptr<Waiter>> waiters_;
};

}  // namespace skydrift
