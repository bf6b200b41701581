// The shell-event watch: another client became active, or the stacking of the managed
// windows changed (PropertyNotify on the root for _NET_ACTIVE_WINDOW and
// _NET_CLIENT_LIST_STACKING). Both arrive as the foreground event. Main thread.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/types.hpp"

namespace skydrift::linux_shell {

class ShellEventWatch {
 public:
  // `own` tells the app's own windows, whose activation is not an event of another client.
  explicit ShellEventWatch(std::function<bool(NativeWindow)> own) : own_(std::move(own)) {}
  ~ShellEventWatch() { stop(); }
  ShellEventWatch(const ShellEventWatch&) = delete;
  ShellEventWatch& operator=(const ShellEventWatch&) = delete;

  // Replaces the handler of a running watch.
  void start(std::function<void(std::uint32_t event)> handler);
  void stop();
  bool running() const { return running_; }

  // Used by the X event filter.
  void property_changed(unsigned long atom);

 private:
  std::function<bool(NativeWindow)> own_;
  std::function<void(std::uint32_t)> handler_;
  bool running_ = false;
  unsigned long active_atom_ = 0;
  unsigned long stacking_atom_ = 0;
};

}  // namespace skydrift::linux_shell
