// MainLoop: the GTK main loop on the main thread. Forces the X11 backend, runs the setup
// step once before any other event, takes closures from any thread, turns SIGINT, SIGTERM
// and SIGHUP into a Quit, and applies the exit policy: a request without a code is refused.
#pragma once

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace skydrift::linux_shell {

class MainLoop {
 public:
  using Setup = std::function<std::expected<void, std::string>()>;

  // Sets GDK_BACKEND=x11, names the app ("Skydrift", WM_CLASS "skydrift"/"Skydrift", the
  // default window icon icons/128x128.png) and initialises GTK on the calling thread, which
  // becomes the main thread. Fails with "error while building the app" when no display can be
  // opened.
  static std::expected<std::unique_ptr<MainLoop>, std::string> create();

  ~MainLoop();
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;

  // Runs `setup` on the main thread before any other event, then loops until an exit request
  // with a code goes through; returns that code. A failed setup prints
  // "Failed to setup app: {}" on stderr and returns 1. Call once, on the main thread.
  int run(const Setup& setup);

  // Queues `work` on the main loop; safe from any thread. Work posted after the loop ended
  // never runs.
  void post(std::function<void()> work);

  bool is_main_thread() const { return std::this_thread::get_id() == main_thread_; }

  // The exit policy: without a code the request is refused (false); with one the loop ends
  // and run() returns the code (the first accepted code wins). Safe from any thread.
  bool request_exit(std::optional<int> code);

  // Runs on the main thread after the loop has ended, before run() returns, in the order
  // added: the shell closes its windows and removes the tray icon here.
  void on_loop_end(std::function<void()> hook);

 private:
  MainLoop();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::thread::id main_thread_;
};

}  // namespace skydrift::linux_shell
