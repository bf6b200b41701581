// A polling wait for tests: a condition checked again and again until it holds or time is up.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace skydrift::testing {

// Polls `done` every 20 ms until it holds or `limit` passes; answers whether it held.
inline bool eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace skydrift::testing
