#include "platform/windows/shell/main_loop.hpp"

#include <fmt/core.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/windows/common/error_text.hpp"
#include "platform/windows/common/handles.hpp"

namespace skydrift::win_shell {

namespace {

constexpr UINT kRunWork = WM_APP + 1;  // lParam: a heap std::function<void()>
constexpr UINT kEndLoop = WM_APP + 2;  // wParam: the exit code
constexpr wchar_t kClassName[] = L"SkydriftMainCalls";

// Set once an exit goes through: work still queued is freed without running.
std::atomic<bool>* exiting_flag(HWND window) {
  return reinterpret_cast<std::atomic<bool>*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

void run_posted(HWND window, LPARAM param) {
  std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(param));
  std::atomic<bool>* exiting = exiting_flag(window);
  if (exiting != nullptr && exiting->load()) return;
  if (work && *work) (*work)();
}

LRESULT CALLBACK calls_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case kRunWork:
      run_posted(window, lparam);
      return 0;
    case kEndLoop:
      ::PostQuitMessage(static_cast<int>(wparam));
      return 0;
    default:
      return ::DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

struct MainLoop::Impl {
  win::UniqueHwnd window;
  std::mutex mutex;  // guards the fields below
  bool ended = false;
  std::optional<int> exit_code;
  std::atomic<bool> exiting{false};
  std::vector<std::function<void()>> end_hooks;
};

MainLoop::MainLoop() : impl_(std::make_unique<Impl>()), main_thread_(std::this_thread::get_id()) {}

MainLoop::~MainLoop() = default;

std::expected<std::unique_ptr<MainLoop>, std::string> MainLoop::create() {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = calls_procedure;
  window_class.hInstance = instance;
  window_class.lpszClassName = kClassName;
  if (::RegisterClassExW(&window_class) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return std::unexpected(win::last_error_text("error while building the app"));
  }
  HWND window = ::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  instance, nullptr);
  if (window == nullptr) {
    return std::unexpected(win::last_error_text("error while building the app"));
  }
  std::unique_ptr<MainLoop> loop(new MainLoop());
  loop->impl_->window.reset(window);
  ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&loop->impl_->exiting));
  return loop;
}

HWND MainLoop::window() const {
  return impl_->window.get();
}

void MainLoop::post(std::function<void()> work) {
  std::lock_guard lock(impl_->mutex);
  if (impl_->ended || impl_->exiting.load()) return;
  auto boxed = std::make_unique<std::function<void()>>(std::move(work));
  if (::PostMessageW(impl_->window.get(), kRunWork, 0, reinterpret_cast<LPARAM>(boxed.get()))) {
    (void)boxed.release();  // the window procedure owns it now
  }
}

bool MainLoop::request_exit(std::optional<int> code) {
  if (!code) return false;
  std::lock_guard lock(impl_->mutex);
  if (impl_->exit_code) return true;
  impl_->exit_code = code;
  impl_->exiting.store(true);
  if (impl_->ended) return true;
  if (!::PostMessageW(impl_->window.get(), kEndLoop, static_cast<WPARAM>(*code), 0)) {
    // The loop cannot be told: the process ends here with the code.
    std::fflush(nullptr);
    std::_Exit(*code);
  }
  return true;
}

void MainLoop::on_loop_end(std::function<void()> hook) {
  std::lock_guard lock(impl_->mutex);
  impl_->end_hooks.push_back(std::move(hook));
}

int MainLoop::run(const Setup& setup) {
  if (auto done = setup(); !done) {
    fmt::print(stderr, "Failed to setup app: {}\n", done.error());
    std::fflush(stderr);
    return 1;
  }
  MSG message{};
  int code = 0;
  for (;;) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      code = static_cast<int>(message.wParam);
      break;
    }
    if (got == -1) break;  // only with an invalid argument: end rather than spin
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  std::vector<std::function<void()>> hooks;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->ended = true;
    if (impl_->exit_code) code = *impl_->exit_code;
    hooks.swap(impl_->end_hooks);
  }
  // Work still queued is freed without running.
  while (::PeekMessageW(&message, impl_->window.get(), kRunWork, kRunWork, PM_REMOVE)) {
    std::unique_ptr<std::function<void()>> dropped(
        reinterpret_cast<std::function<void()>*>(message.lParam));
  }
  for (auto& hook : hooks) hook();
  return code;
}

}  // namespace skydrift::win_shell
