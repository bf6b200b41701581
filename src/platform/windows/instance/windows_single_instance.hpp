// SingleInstance on Windows: the running copy owns the mutex "{}-sim" for its whole life and
// keeps a hidden top-level window of class "{}-sic" titled "{}-siw" (no global prefix: local
// to the session). A second copy looks for that window 40 times 25 ms apart and sends its
// hand-over as WM_COPYDATA with dwData 1543, waiting up to 10000 ms. The running copy takes
// hand-overs only from windows of its own user and session, on the main thread.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/single_instance.hpp"

namespace skydrift::win_instance {

inline constexpr ULONG_PTR kHandoverData = 1543;

struct InstanceOptions {
  std::string bundle = "com.brightmoor.skydrift";  // the objects' names start with it
  int tries = 40;
  std::chrono::milliseconds between{25};
  std::chrono::milliseconds send_limit{10000};
};

class WindowsSingleInstance final : public SingleInstance {
 public:
  // `log` gets the running copy's lines (a hand-over dropped); a second copy writes its own
  // two failure texts on stderr only.
  explicit WindowsSingleInstance(std::function<void(std::string)> log,
                                 InstanceOptions options = {});
  ~WindowsSingleInstance() override;
  WindowsSingleInstance(const WindowsSingleInstance&) = delete;
  WindowsSingleInstance& operator=(const WindowsSingleInstance&) = delete;

  // On the main thread, before the loop: takes the mutex and makes the window, or hands
  // `args` over to the copy that holds it. True when this copy runs; become_running_copy then
  // keeps the answer and sets the callback.
  bool decide(const std::vector<std::string>& args);

  bool become_running_copy(const std::vector<std::string>& args,
                           std::function<void(std::vector<std::string> args, std::string cwd)>
                               on_second_launch) override;

  // The running copy's window (null in a second copy).
  HWND window() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Whether `sender` is a window of a process of this process's user in this session.
bool same_user_and_session(HWND sender);

}  // namespace skydrift::win_instance
