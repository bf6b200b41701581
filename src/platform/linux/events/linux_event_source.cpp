/*
 * Runs the event providers on a thread of their own and reports how their start went. start
 * creates the thread and waits for its answer; run starts the providers in turn, gathers their
 * errors, fulfils the promise and then stays in the main loop until the destructor quits it. A
 * provider that returns an error does not keep the later ones from starting. unwatched_ is filled
 * on the events thread and read by callers under its mutex.
 */
#include "platform/linux/events/linux_event_source.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/linux/events/event_provider.hpp"
#include "platform/linux/events/x_link.hpp"

namespace skydrift::linux_events {
namespace {

constexpr auto kAnswerWait = std::chrono::seconds(5);
using Answer = std::expected<void, std::string>;

class LinuxEventSource final : public EventSource {
 public:
  LinuxEventSource(EventSourceOptions options,
                   std::vector<std::unique_ptr<EventProvider>> providers)
      : options_(std::move(options)), providers_(std::move(providers)) {}

  // The app never stops its watcher; tests do, so the thread ends and is joined here.
  ~LinuxEventSource() override {
    if (thread_.joinable()) {
      // The quit is sent through the context so that it runs on the thread that owns it. The join
      // must precede the unrefs below, since run uses the loop and the context up to its end.
      g_main_context_invoke(context_, &LinuxEventSource::quit, loop_);
      thread_.join();
    }
    if (loop_ != nullptr) g_main_loop_unref(loop_);
    if (context_ != nullptr) g_main_context_unref(context_);
  }

  Answer start(SystemEventHandler handler) override {
    // The exchange lets just one caller through, even when several call at once; a later call
    // returns at once and its handler is not used.
    if (started_.exchange(true)) return {};
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    std::promise<Answer> promise;
    auto answer = promise.get_future();
    try {
      thread_ = std::thread(&LinuxEventSource::run, this, std::move(handler), std::move(promise));
    } catch (const std::system_error& error) {
      return std::unexpected(fmt::format("the events thread: {}", error.code().message()));
    }
    // Running out of time does not end the thread. It owns the promise, so it can still set the
    // answer later, and the destructor joins it.
    if (answer.wait_for(kAnswerWait) != std::future_status::ready) {
      return std::unexpected(std::string("the events thread did not answer"));
    }
    return answer.get();
  }

  std::map<std::string, std::string, std::less<>> unwatched() const override {
    std::lock_guard lock(unwatched_mutex_);
    return unwatched_;
  }

 private:
  static gboolean quit(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
  }

  // GDBus frees a subscription's data from an idle of this context: let those run.
  void finish_pending() {
    // FALSE means do not block: the loop ends as soon as an iteration finds nothing ready.
    while (g_main_context_iteration(context_, FALSE)) {
    }
  }

  void run(SystemEventHandler handler, std::promise<Answer> promise) {
    // Linux allows 15 characters plus the NUL for a thread name, and this one uses all 15; a
    // longer name would be refused.
    pthread_setname_np(pthread_self(), "skydrift-events");
    g_main_context_push_thread_default(context_);
    {
      EventContext context(context_, options_, std::move(handler));
      std::vector<std::string> notes;
      std::set<std::string, std::less<>> watched;
      std::map<std::string, std::vector<std::string>, std::less<>> why;
      for (auto& provider : providers_) {
        auto started = provider->start(context);
        for (const auto name : provider->counted()) {
          if (started) {
            watched.emplace(name);
          } else if (auto& reasons = why[std::string(name)];
                     std::find(reasons.begin(), reasons.end(), started.error()) == reasons.end()) {
            reasons.push_back(started.error());
          }
        }
        // Providers that fail with the same text, such as one shared bus error, give a single
        // note.
        if (!started && std::find(notes.begin(), notes.end(), started.error()) == notes.end()) {
          notes.push_back(started.error());
        }
      }
      {
        std::lock_guard lock(unwatched_mutex_);
        // A name can be in both sets: if one provider of "screens off" fails and another starts,
        // why has the reason but watched has the name, so it is not listed.
        for (auto& [name, reasons] : why)
          if (!watched.contains(name))
            unwatched_.emplace(name, fmt::format("{}", fmt::join(reasons, "; ")));
      }
      // Round trips made while registering may have queued X events already.
      context.settle();
      // Events handed out here can reach the handler on this thread before start has returned to
      // its caller.
      context.drain_x();
      if (notes.empty()) {
        promise.set_value({});
      } else {
        promise.set_value(std::unexpected(fmt::format("{}", fmt::join(notes, "; "))));
      }
      g_main_loop_run(loop_);
      // Providers may hold pointers into the EventContext and its connections, so they go first,
      // while it still exists. The pass after the block, with the context still the thread
      // default, runs what closing the connections left queued.
      providers_.clear();
      finish_pending();
    }
    finish_pending();
    g_main_context_pop_thread_default(context_);
  }

  EventSourceOptions options_;
  std::vector<std::unique_ptr<EventProvider>> providers_;
  mutable std::mutex unwatched_mutex_;
  std::map<std::string, std::string, std::less<>> unwatched_;
  std::atomic<bool> started_{false};
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
};

}  // namespace
}  // namespace skydrift::linux_events

namespace skydrift {

std::unique_ptr<EventSource> make_linux_event_source(linux_events::EventSourceOptions options) {
  return make_linux_event_source(std::move(options), linux_events::default_event_providers());
}

std::unique_ptr<EventSource> make_linux_event_source(
    linux_events::EventSourceOptions options,
    std::vector<std::unique_ptr<linux_events::EventProvider>> providers) {
  return std::make_unique<linux_events::LinuxEventSource>(std::move(options), std::move(providers));
}

}  // namespace skydrift
