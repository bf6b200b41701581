#include "platform/windows/instance/windows_single_instance.hpp"

#include <fmt/core.h>

#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#include "main/handover.hpp"
#include "platform/windows/common/error_text.hpp"
#include "platform/windows/common/handles.hpp"
#include "platform/windows/common/wide.hpp"

namespace skydrift::win_instance {

namespace {

std::optional<std::vector<BYTE>> token_user(HANDLE process) {
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(process, TOKEN_QUERY, &raw)) return std::nullopt;
  win::UniqueHandle token(raw);
  DWORD size = 0;
  ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return std::nullopt;
  std::vector<BYTE> buffer(size);
  if (!::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) {
    return std::nullopt;
  }
  return buffer;
}

PSID sid_of(std::vector<BYTE>& user) {
  return reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
}

std::wstring current_folder() {
  const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return {};
  std::wstring folder(size, L'\0');
  const DWORD length = ::GetCurrentDirectoryW(size, folder.data());
  folder.resize(length < size ? length : 0);
  return folder;
}

}  // namespace

bool same_user_and_session(HWND sender) {
  if (sender == nullptr || !::IsWindow(sender)) return false;
  DWORD pid = 0;
  ::GetWindowThreadProcessId(sender, &pid);
  if (pid == 0) return false;
  DWORD their_session = 0;
  DWORD our_session = 0;
  if (!::ProcessIdToSessionId(pid, &their_session) ||
      !::ProcessIdToSessionId(::GetCurrentProcessId(), &our_session) ||
      their_session != our_session) {
    return false;
  }
  win::UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return false;
  auto theirs = token_user(process.get());
  auto ours = token_user(::GetCurrentProcess());
  return theirs && ours && ::EqualSid(sid_of(*theirs), sid_of(*ours));
}

struct WindowsSingleInstance::Impl {
  std::function<void(std::string)> log;
  InstanceOptions options;
  std::wstring class_name, title;
  win::UniqueHandle mutex;
  win::UniqueHwnd window;
  std::optional<bool> decided;
  std::function<void(std::vector<std::string>, std::string)> on_second_launch;

  void drop(std::string_view why) {
    if (log) log(dropped_handover_line(why));
  }

  // The window procedure's part: true when the message was a hand-over (taken or dropped).
  void take(HWND sender, const COPYDATASTRUCT& data) {
    if (data.dwData != kHandoverData) {
      drop(fmt::format("dwData {}", data.dwData));
      return;
    }
    if (!same_user_and_session(sender)) {
      drop("not a window of this user's session");
      return;
    }
    if (data.cbData > kMaxHandoverBytes) {
      drop(fmt::format("more than {} bytes", kMaxHandoverBytes));
      return;
    }
    if (data.cbData != 0 && data.lpData == nullptr) {
      drop("no data");
      return;
    }
    auto handover =
        parse_handover(std::string_view(static_cast<const char*>(data.lpData), data.cbData));
    if (!handover) {
      drop(handover.error());
      return;
    }
    if (on_second_launch) on_second_launch(std::move(handover->args), std::move(handover->cwd));
  }

  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      ::SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Impl*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_NCDESTROY) ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    if (message == WM_COPYDATA && self != nullptr && lparam != 0) {
      self->take(reinterpret_cast<HWND>(wparam), *reinterpret_cast<const COPYDATASTRUCT*>(lparam));
      return TRUE;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
  }

  bool make_window() {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = instance;
    window_class.lpszClassName = class_name.c_str();
    if (::RegisterClassExW(&window_class) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
      return false;
    }
    window.reset(::CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, class_name.c_str(),
                                   title.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance,
                                   this));
    if (!window) return false;
    // A copy started without elevation may still hand over to an elevated one; the sender
    // check decides what is taken.
    ::ChangeWindowMessageFilterEx(window.get(), WM_COPYDATA, MSGFLT_ALLOW, nullptr);
    return true;
  }

  HWND find_running_window() const {
    for (int attempt = 0; attempt < options.tries; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(options.between);
      HWND found = ::FindWindowW(class_name.c_str(), title.c_str());
      if (found != nullptr) return found;
    }
    return nullptr;
  }

  void hand_over(const std::vector<std::string>& args) {
    HWND target = find_running_window();
    if (target == nullptr) {
      fmt::print(stderr,
                 "single_instance detected an existing instance mutex, but the target window was "
                 "not found within {}ms\n",
                 options.tries * options.between.count());
      return;
    }
    DWORD pid = 0;
    ::GetWindowThreadProcessId(target, &pid);
    ::AllowSetForegroundWindow(pid);
    // The sender's identity for the running copy's check: a message-only window of ours.
    win::UniqueHwnd sender(::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                             nullptr, ::GetModuleHandleW(nullptr), nullptr));
    const std::string message = encode_handover(win::narrow(current_folder()), args);
    COPYDATASTRUCT data{};
    data.dwData = kHandoverData;
    data.cbData = static_cast<DWORD>(message.size());
    data.lpData = const_cast<char*>(message.data());
    DWORD_PTR result = 0;
    const auto limit = static_cast<UINT>(options.send_limit.count());
    if (::SendMessageTimeoutW(target, WM_COPYDATA, reinterpret_cast<WPARAM>(sender.get()),
                              reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, limit, &result) == 0) {
      fmt::print(stderr,
                 "single_instance failed to forward arguments to the running instance within "
                 "{}ms (error {})\n",
                 limit, ::GetLastError());
    }
  }
};

WindowsSingleInstance::WindowsSingleInstance(std::function<void(std::string)> log,
                                             InstanceOptions options)
    : impl_(std::make_unique<Impl>()) {
  impl_->log = std::move(log);
  impl_->options = std::move(options);
  impl_->class_name = win::widen(impl_->options.bundle + "-sic");
  impl_->title = win::widen(impl_->options.bundle + "-siw");
}

WindowsSingleInstance::~WindowsSingleInstance() = default;

HWND WindowsSingleInstance::window() const {
  return impl_->window.get();
}

bool WindowsSingleInstance::decide(const std::vector<std::string>& args) {
  if (impl_->decided) return *impl_->decided;
  const std::wstring name = win::widen(impl_->options.bundle + "-sim");
  impl_->mutex.reset(::CreateMutexW(nullptr, TRUE, name.c_str()));
  const bool existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
  if (existed) {
    impl_->mutex.reset();
    impl_->hand_over(args);
    impl_->decided = false;
    return false;
  }
  // Without a window no hand-over can reach this copy; it runs all the same.
  if (!impl_->make_window() && impl_->log) {
    impl_->log("second launch: " + win::last_error_text("the instance window"));
  }
  impl_->decided = true;
  return true;
}

bool WindowsSingleInstance::become_running_copy(
    const std::vector<std::string>& args,
    std::function<void(std::vector<std::string> args, std::string cwd)> on_second_launch) {
  if (!decide(args)) return false;
  impl_->on_second_launch = std::move(on_second_launch);
  return true;
}

}  // namespace skydrift::win_instance
