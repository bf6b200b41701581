// A small pool of worker threads for the page commands that must not wait for the main
// thread. Jobs run in no fixed order across workers. Workers start when jobs come, up to the
// pool's size, and end after a while without work, so an idle app holds none.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace skydrift {

class WorkerPool {
 public:
  explicit WorkerPool(std::size_t threads,
                      std::chrono::milliseconds idle_end = std::chrono::seconds(2));
  // Runs the jobs already queued, then joins.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void post(std::function<void()> job);

  // Workers alive now (busy or waiting for work).
  std::size_t live_workers() const;

 private:
  void work();

  const std::size_t size_;
  const std::chrono::milliseconds idle_end_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::size_t live_ = 0;
  std::size_t idle_ = 0;
  std::vector<std::thread> threads_;
  std::vector<std::thread::id> ended_;  // workers that returned, to be joined
};

}  // namespace skydrift
