// MainLoop: the main thread's Win32 message loop. Runs the setup step once before any other
// message, takes closures from any thread through a message-only window, and applies the exit
// policy: a request without a code is refused.
#pragma once

#include <windows.h>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace skydrift::win_shell {

class MainLoop {
 public:
  using Setup = std::function<std::expected<void, std::string>()>;

  // The calling thread becomes the main thread. Fails with "error while building the app"
  // (and the system's reason) when the message window cannot be made.
  static std::expected<std::unique_ptr<MainLoop>, std::string> create();

  ~MainLoop();
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;

  // Runs `setup` before any other message, then dispatches until an exit request with a code
  // goes through; returns that code. A failed setup prints "Failed to setup app: {}" on
  // stderr and returns 1. Call once, on the main thread.
  int run(const Setup& setup);

  // Queues `work` on the main thread; safe from any thread. Work still queued when an exit
  // goes through, posted later, or refused by the system never runs (and is freed).
  void post(std::function<void()> work);

  bool is_main_thread() const { return std::this_thread::get_id() == main_thread_; }

  // Without a code the request is refused (false); with one the loop ends and run() returns
  // the code (the first accepted code wins). Safe from any thread.
  bool request_exit(std::optional<int> code);

  // Runs on the main thread after the loop has ended, before run() returns, in the order
  // added: the shell and the tray clean up here.
  void on_loop_end(std::function<void()> hook);

  // The message-only window that carries the posted work.
  HWND window() const;

 private:
  MainLoop();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::thread::id main_thread_;
};

}  // namespace skydrift::win_shell
