// A Shows on the fake shell with its jobs run by hand, the app log and the hooks recorded.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "show/shows.hpp"
#include "support/fake_shell.hpp"

namespace skydrift::testing {

class ShowsFixture {
 public:
  // `real_sleep`: Shows sleeps for real (no sleep hook, no record of sleeps).
  explicit ShowsFixture(std::function<void(std::function<void()>)> spawn = nullptr,
                        bool real_sleep = false)
      : shows_(shell, facts, hooks(std::move(spawn), real_sleep)) {}

  std::vector<std::string> log() const {
    std::lock_guard lock(mutex_);
    return log_;
  }
  std::vector<Show> ended() const {
    std::lock_guard lock(mutex_);
    return ended_;
  }
  std::vector<std::pair<double, double>> first_frames() const {
    std::lock_guard lock(mutex_);
    return first_frames_;
  }
  std::vector<double> sleeps() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
  }
  int making_over() const { return making_over_.load(); }

  FakeShell shell;
  FakeFacts facts;
  ManualJobs jobs;
  std::atomic<bool> muted{false};
  double wall = 1'800'000'000.25;
  // The wall clock moves on by every sleep (it stands still otherwise).
  bool wall_follows_sleeps = false;
  // Runs after every sleep, on the sleeping thread, with no lock held.
  std::function<void()> on_sleep;

 private:
  ShowsHooks hooks(std::function<void(std::function<void()>)> spawn, bool real_sleep) {
    ShowsHooks h;
    h.log = [this](std::string line) {
      std::lock_guard lock(mutex_);
      log_.push_back(std::move(line));
    };
    h.wall_clock = [this] {
      std::lock_guard lock(mutex_);
      return wall;
    };
    // Every sleep moves this clock on at once, so the self-test's bounded waits end.
    h.monotonic = [this] {
      std::lock_guard lock(mutex_);
      return monotonic_;
    };
    h.muted = [this] { return muted.load(); };
    h.note_first_frame = [this](double moment, double at) {
      std::lock_guard lock(mutex_);
      first_frames_.emplace_back(moment, at);
    };
    h.window_making_over = [this] { ++making_over_; };
    h.ended = [this](const Show& show) {
      std::lock_guard lock(mutex_);
      ended_.push_back(show);
    };
    h.spawn = spawn ? std::move(spawn) : jobs.spawner();
    if (!real_sleep)
      h.sleep = [this](std::chrono::duration<double> d) {
        std::function<void()> then;
        {
          std::lock_guard lock(mutex_);
          sleeps_.push_back(d.count());
          monotonic_ += d.count();
          if (wall_follows_sleeps) wall += d.count();
          then = on_sleep;
        }
        if (then) then();
      };
    return h;
  }

  mutable std::mutex mutex_;
  std::vector<std::string> log_;
  std::vector<Show> ended_;
  std::vector<std::pair<double, double>> first_frames_;
  std::vector<double> sleeps_;
  double monotonic_ = 1000;
  std::atomic<int> making_over_{0};

 public:
  Shows shows_;
};

}  // namespace skydrift::testing
