// The shell-event watch: another client became active, or the stacking changed (PropertyNotify
// on the root for _NET_ACTIVE_WINDOW and _NET_CLIENT_LIST_STACKING). Both arrive as the
// foreground event. A new stacking in which only the app's own windows came, went or moved is
// none, and so is the same list announced again after such a change or while one of the app's
// windows is active; an unchanged list otherwise still is one (a dock raised over an
// override-redirect window leaves the managed clients' order as it was). Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/types.hpp"

namespace skydrift::linux_shell {

// The list without the `own` windows, in its order.
std::vector<NativeWindow> without_own(const std::vector<NativeWindow>& list,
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
  // The stacking as last seen (bottom to top), and the same without the app's windows as they
  // were then, so that one of them going later is no change of the others.
  std::vector<NativeWindow> stacking_;
  std::vector<NativeWindow> others_;
  bool last_change_own_ = false;  // the list last changed by the app's windows alone
};

}  // namespace skydrift::linux_shell
