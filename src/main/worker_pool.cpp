/*
 * Runs posted jobs on threads that start as needed and end when idle. post queues a job, starts a
 * worker if too few are waiting, and joins those that ended; work takes jobs until it finds none.
 * The mutex guards the queue and the counts, and is not held while a job runs.
 */
#include "main/worker_pool.hpp"

#include <algorithm>
#include <utility>

namespace skydrift {

WorkerPool::WorkerPool(std::size_t threads, std::chrono::milliseconds idle_end)
    : size_(threads == 0 ? 1 : threads), idle_end_(idle_end) {}

WorkerPool::~WorkerPool() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  {
    std::lock_guard lock(mutex_);
    threads = std::move(threads_);
  }
  // Joined without the lock, which the workers need to take the last jobs and end.
  for (auto& t : threads) t.join();
}

void WorkerPool::post(std::function<void()> job) {
  std::vector<std::thread> finished;
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    // Join the workers that ended since the last job (their threads are done or about to be).
    for (auto it = threads_.begin(); it != threads_.end();) {
      if (std::find(ended_.begin(), ended_.end(), it->get_id()) != ended_.end()) {
        finished.push_back(std::move(*it));
        it = threads_.erase(it);
      } else {
        ++it;
      }
    }
    ended_.clear();
    // A notified worker stays in idle_ until it wakes, so idle_ is compared with the queue: 1 idle
    // and 2 jobs queued starts another.
    if (idle_ < jobs_.size() && live_ < size_) {
      ++live_;
      threads_.emplace_back([this] { work(); });
    }
  }
  wake_.notify_one();
  for (auto& t : finished) t.join();
}

std::size_t WorkerPool::live_workers() const {
  std::lock_guard lock(mutex_);
  return live_;
}

void WorkerPool::work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      ++idle_;
      wake_.wait_for(lock, idle_end_, [this] { return stopping_ || !jobs_.empty(); });
      --idle_;
      // The queue decides, not the wait's result: jobs left at the stop are still run.
      if (jobs_.empty()) {
        // Stopping, or nothing came for a while: this worker ends.
        --live_;
        ended_.push_back(std::this_thread::get_id());
        return;
      }
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

}  // namespace skydrift
