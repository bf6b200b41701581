// The shell-event watch: another client became active, or the stacking of the other clients'
// managed windows changed (PropertyNotify on the root for _NET_ACTIVE_WINDOW and
// _NET_CLIENT_LIST_STACKING). Both arrive as the foreground event; the app's own windows
// coming, going or moving in the stacking are none. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/types.hpp"

namespace skydrift::linux_shell {

// The list without the `own` windows, in its order.
std::vector<NativeWindow> without_own(const std::vector<NativeWindow>& list,
                                      const std::function<bool(NativeWindow)>& own);
// Whether the stacking (bottom to top) of the windows that are not `own` differs between the
// two lists.
bool others_restacked(const std::vector<NativeWindow>& before,
                      const std::vector<NativeWindow>& after,
                      const std::function<bool(NativeWindow)>& own);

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
  // The other clients' stacking as last seen: the app's windows are left out when it is read,
  // so one of them that goes later is no change.
  std::vector<NativeWindow> stacking_;
};

}  // namespace skydrift::linux_shell
