/*
 * Keeps one icon in the notification area, owned by a hidden window whose messages drive it. build
 * makes the menu and the window and then publishes the window's handle; until that moment
 * set_image does nothing and window_proc passes messages to the default handler. Afterwards handle
 * turns the shell's mouse and keyboard events into spec.on_click, menu commands into spec.on_menu,
 * and display, settings or taskbar changes into a new look at the slot size. The picture, icon,
 * slot and added flag are guarded by Impl::mutex, which is released before the slot handler runs.
 */
#include "platform/windows/tray/windows_tray.hpp"

#include <windows.h>
// The shell's header needs windows.h first.
#include <shellapi.h>
#include <windowsx.h>

#include <atomic>
#include <cwchar>
#include <mutex>

#include "platform/windows/common/handles.hpp"
#include "platform/windows/common/wide.hpp"
#include "platform/windows/tray/png_decoder.hpp"
#include "platform/windows/tray/tray_icon_image.hpp"
#include "platform/windows/tray/tray_images.hpp"

namespace skydrift::windows_tray {

namespace {

constexpr wchar_t kWindowClass[] = L"skydrift-tray";
constexpr UINT kIconId = kTrayIconId;
constexpr UINT kCallbackMessage = WM_APP + 1;
// A menu entry's command id is this plus its index in spec.menu; command undoes the sum.
constexpr UINT kFirstCommand = 100;
constexpr std::uint32_t kBaseDpi = 96;

struct MenuDeleter {
  void operator()(HMENU menu) const { DestroyMenu(menu); }
};
using UniqueMenu = std::unique_ptr<std::remove_pointer_t<HMENU>, MenuDeleter>;

HWND taskbar() {
  return FindWindowW(L"Shell_TrayWnd", nullptr);
}

std::uint32_t system_dpi() {
  const UINT dpi = GetDpiForSystem();
  return dpi > 0 ? dpi : kBaseDpi;
}

// The taskbar's DPI, or the system's without a taskbar or when it reads 0.
std::uint32_t taskbar_dpi() {
  const HWND bar = taskbar();
  const UINT dpi = bar ? GetDpiForWindow(bar) : 0;
  return dpi > 0 ? dpi : system_dpi();
}

}  // namespace

std::uint32_t slot_for_dpi(std::uint32_t dpi) {
  const int metric = GetSystemMetricsForDpi(SM_CXSMICON, dpi);
  if (metric > 0) return static_cast<std::uint32_t>(metric);
  // Scales 16 px at 96 dpi, with the 48 rounding to nearest: 96 dpi gives 1584 / 96 = 16, and 100
  // dpi gives 1648 / 96 = 17.
  return (dpi * 16 + 48) / 96;
}

struct WindowsTray::Impl {
  TraySpec spec;  // main thread, after build
  UniqueMenu menu;
  win::UniqueHwnd window;
  // Set at the end of build, so it doubles as the mark that the tray is built; window_proc,
  // icon_rect and set_image all test it.
  std::atomic<HWND> hwnd{nullptr};
  const UINT taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
  std::atomic<bool> menu_up{false};

  mutable std::mutex mutex;  // guards the fields below
  TrayImage image;
  win::UniqueHicon icon;
  std::uint32_t side = 0;
  std::uint32_t slot = 0;
  bool added = false;
  std::function<void()> slot_changed;

  // The block shared by every Shell_NotifyIconW call here; flags say which fields the shell should
  // take. Call it with the mutex held, as it reads icon. The shell knows the icon by hWnd and uID
  // together, so both must stay the same from add to delete.
  NOTIFYICONDATAW data(UINT flags) const {
    NOTIFYICONDATAW notify{};
    notify.cbSize = sizeof(notify);
    notify.hWnd = hwnd.load();
    notify.uID = kIconId;
    notify.uFlags = flags;
    notify.uCallbackMessage = kCallbackMessage;
    notify.hIcon = icon.get();
    const std::wstring tip = win::widen(spec.tooltip);
    // Copies at most one character less than szTip holds; the zeroed struct supplies the
    // terminator, so a long tooltip is cut rather than left open.
    wcsncpy(notify.szTip, tip.c_str(), std::size(notify.szTip) - 1);
    notify.uVersion = NOTIFYICON_VERSION_4;
    return notify;
  }

  // Under the mutex: the icon for the current image at the current slot.
  void remake_icon() {
    if (image.rgba.empty()) return;
    const TrayImage& chosen = image_for_slot(image, slot);
    if (auto made = make_icon(chosen)) {
      icon = std::move(*made);
      side = chosen.width;
    }
  }

  // Under the mutex.
  bool add() {
    NOTIFYICONDATAW notify = data(NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP);
    added = Shell_NotifyIconW(NIM_ADD, &notify) != FALSE;
    // The version is not kept from an earlier add, so it is set after each one. notify_event
    // depends on it: version 4 puts the position in wparam and the event in the low word of
    // lparam.
    if (added) Shell_NotifyIconW(NIM_SETVERSION, &notify);
    return added;
  }

  // Under the mutex.
  void show_icon() {
    NOTIFYICONDATAW notify = data(NIF_ICON);
    // A notification area that lost the icon takes it again.
    if (!Shell_NotifyIconW(NIM_MODIFY, &notify)) add();
  }

  void click(TrayButton button, TrayButtonState state, Point position) const {
    if (spec.on_click) spec.on_click(TrayClick{button, state, position, icon_rect(), 0});
  }

  // Where the shell shows the icon now; nullopt before build, when the shell does not answer, or
  // when the rectangle is empty.
  std::optional<Rect> icon_rect() const {
    NOTIFYICONIDENTIFIER id{};
    id.cbSize = sizeof(id);
    id.hWnd = hwnd.load();
    id.uID = kIconId;
    RECT r{};
    if (!id.hWnd || FAILED(Shell_NotifyIconGetRect(&id, &r))) return std::nullopt;
    if (r.right <= r.left || r.bottom <= r.top) return std::nullopt;
    return Rect{r.left, r.top, static_cast<std::uint32_t>(r.right - r.left),
                static_cast<std::uint32_t>(r.bottom - r.top)};
  }

  void show_menu(Point at) {
    if (!menu) return;
    // Without the foreground the menu would not close on a click elsewhere.
    SetForegroundWindow(hwnd.load());
    const UINT align = GetSystemMetrics(SM_MENUDROPALIGNMENT) ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
    // Runs its own message loop until the menu closes. The choice arrives as a WM_COMMAND to this
    // window, since the flags do not ask for the id as the return value.
    TrackPopupMenuEx(menu.get(), align | TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, at.x, at.y, hwnd.load(),
                     nullptr);
    // A known need of notification area menus: the empty message makes the owner window take a
    // turn, without which the next menu may close as soon as it opens.
    PostMessageW(hwnd.load(), WM_NULL, 0, 0);
  }

  void command(UINT id) const {
    // Keeps foreign ids from indexing past spec.menu. With three entries 100 to 102 pass, and 103
    // is dropped because 103 - 100 is not below 3.
    if (id < kFirstCommand || id - kFirstCommand >= spec.menu.size()) return;
    const auto& item = spec.menu[id - kFirstCommand];
    if (!item.id.empty() && spec.on_menu) spec.on_menu(item.id);
  }

  // A new slot makes the icon again and tells the handler.
  void check_slot() {
    std::function<void()> handler;
    {
      std::lock_guard lock(mutex);
      const std::uint32_t now = slot_for_dpi(taskbar_dpi());
      if (now == slot) return;
      slot = now;
      remake_icon();
      if (added) show_icon();
      // Copied under the lock and called after it: the mutex is not recursive, so a handler that
      // called set_image or added with it held would lock up.
      handler = slot_changed;
    }
    if (handler) handler();
  }

  void notify_event(WPARAM anchor, LPARAM event) {
    // The GET_ macros keep the sign, which matters on monitors left of or above the primary one,
    // where coordinates are negative.
    const Point at{GET_X_LPARAM(anchor), GET_Y_LPARAM(anchor)};
    switch (LOWORD(event)) {
      case WM_LBUTTONDOWN:
        return click(TrayButton::left, TrayButtonState::down, at);
      case WM_LBUTTONUP:
        return click(TrayButton::left, TrayButtonState::up, at);
      case WM_RBUTTONDOWN:
        return click(TrayButton::right, TrayButtonState::down, at);
      case WM_RBUTTONUP:
        return click(TrayButton::right, TrayButtonState::up, at);
      case WM_MBUTTONDOWN:
        return click(TrayButton::middle, TrayButtonState::down, at);
      case WM_MBUTTONUP:
        return click(TrayButton::middle, TrayButtonState::up, at);
      // The keyboard's activation stands for a left click; the mouse's (NIN_SELECT) follows
      // the button-up already told.
      case NIN_KEYSELECT:
        return click(TrayButton::left, TrayButtonState::up, at);
      case WM_CONTEXTMENU:
        return show_menu(at);
      default:
        return;
    }
  }

  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kCallbackMessage) {
      notify_event(wparam, lparam);
      return 0;
    }
    // The message number is given out at run time, so it cannot be a case label; 0 means
    // registering failed and must not match WM_NULL.
    if (message == taskbar_created && taskbar_created != 0) {
      {
        // The new taskbar knows nothing of the icon, so it is added first; check_slot then takes
        // the mutex itself, which is why this lock ends before it.
        std::lock_guard lock(mutex);
        add();
      }
      check_slot();
      return 0;
    }
    switch (message) {
      case WM_COMMAND:
        // A zero high word marks a menu choice, as against an accelerator or a control's notice.
        if (HIWORD(wparam) == 0) command(LOWORD(wparam));
        return 0;
      case WM_ENTERMENULOOP:
        menu_up = true;
        break;
      case WM_EXITMENULOOP:
        menu_up = false;
        break;
      case WM_DPICHANGED:
      case WM_SETTINGCHANGE:
      case WM_DISPLAYCHANGE:
        check_slot();
        break;
      default:
        break;
    }
    return DefWindowProcW(hwnd.load(), message, wparam, lparam);
  }

  // WM_NCCREATE brings the Impl pointer given to CreateWindowExW, which is stored in the window
  // for later messages. While the window is being made, Impl::hwnd is still null, so the
  // comparison sends those messages to the default handler.
  static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self || self->hwnd.load() != hwnd) return DefWindowProcW(hwnd, message, wparam, lparam);
    return self->handle(message, wparam, lparam);
  }
};

WindowsTray::WindowsTray() : impl_(std::make_unique<Impl>()) {}

WindowsTray::~WindowsTray() {
  const HWND hwnd = impl_->hwnd.load();
  if (!hwnd) return;
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->added) {
      NOTIFYICONDATAW notify = impl_->data(0);
      Shell_NotifyIconW(NIM_DELETE, &notify);
    }
  }
  // Cut the link to Impl before destroying the window, so the messages destruction sends go to the
  // default handler and not into an object being torn down.
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  impl_->window.reset();
}

std::expected<void, std::string> WindowsTray::build(TraySpec spec) {
  if (impl_->hwnd.load()) return std::unexpected(std::string("the tray icon is already made"));
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  // The class is registered once per process and shared by later trays; the result is kept, so a
  // failure is reported again by each later build.
  static const ATOM registered = [instance] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = &Impl::window_proc;
    window_class.hInstance = instance;
    window_class.lpszClassName = kWindowClass;
    return RegisterClassExW(&window_class);
  }();
  if (!registered) return std::unexpected(std::string("RegisterClassExW(skydrift-tray) failed"));

  impl_->spec = std::move(spec);
  impl_->menu.reset(CreatePopupMenu());
  if (!impl_->menu) return std::unexpected(std::string("CreatePopupMenu failed"));
  // Separators use up an index too, which keeps ids in step with spec.menu: for an entry, a
  // separator and an entry, the ids in use are 100 and 102.
  for (std::size_t at = 0; at < impl_->spec.menu.size(); ++at) {
    const auto& item = impl_->spec.menu[at];
    if (item.id.empty()) {
      AppendMenuW(impl_->menu.get(), MF_SEPARATOR, 0, nullptr);
      continue;
    }
    const UINT flags = MF_STRING | (item.enabled ? MF_ENABLED : MF_GRAYED);
    AppendMenuW(impl_->menu.get(), flags, kFirstCommand + at, win::widen(item.text).c_str());
  }

  // Top-level, never shown: only top-level windows hear "TaskbarCreated".
  const HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, L"Skydrift tray", WS_POPUP, 0,
                                    0, 0, 0, nullptr, nullptr, instance, impl_.get());
  if (!hwnd) return std::unexpected(std::string("CreateWindowExW(skydrift-tray) failed"));
  impl_->window = win::UniqueHwnd(hwnd);
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(impl_.get()));
  // An elevated copy still hears the taskbar, which runs with less rights.
  if (impl_->taskbar_created != 0) {
    ChangeWindowMessageFilterEx(hwnd, impl_->taskbar_created, MSGFLT_ALLOW, nullptr);
  }

  // From here the tray counts as built. The handle is set before add, because data puts it in the
  // block sent to the shell; the slot is set before remake_icon, which chooses the picture by it.
  std::lock_guard lock(impl_->mutex);
  impl_->hwnd = hwnd;
  impl_->image = impl_->spec.image;
  impl_->slot = slot_for_dpi(taskbar_dpi());
  impl_->remake_icon();
  // Without a notification area yet, the icon comes with "TaskbarCreated".
  impl_->add();
  return {};
}

// While the icon is not in the notification area the new picture is only kept, and the next add
// shows it.
void WindowsTray::set_image(const TrayImage& image) {
  std::lock_guard lock(impl_->mutex);
  if (!impl_->hwnd.load()) return;
  impl_->image = image;
  impl_->remake_icon();
  if (impl_->added) impl_->show_icon();
}

std::optional<Rect> WindowsTray::rect() const {
  return impl_->icon_rect();
}

double WindowsTray::scale_factor() const {
  return static_cast<double>(system_dpi()) / kBaseDpi;
}

bool WindowsTray::has_icon(std::string_view id) const {
  std::lock_guard lock(impl_->mutex);
  return impl_->hwnd.load() && impl_->added && impl_->spec.id == id;
}

// Raw readings, with gaps left visible: without a taskbar its scale is 0, and slot_metric is 0
// when the system gives no metric, where slot_for_dpi would calculate one. The metric itself falls
// back to the system's DPI. A taskbar at 144 dpi reads as 1.5.
TaskbarScale WindowsTray::taskbar_scale() const {
  TaskbarScale scale;
  scale.system_scale = scale_factor();
  const HWND bar = taskbar();
  scale.taskbar_found = bar != nullptr;
  const UINT bar_dpi = bar ? GetDpiForWindow(bar) : 0;
  scale.taskbar_scale = static_cast<double>(bar_dpi) / kBaseDpi;
  const int metric = GetSystemMetricsForDpi(SM_CXSMICON, bar_dpi > 0 ? bar_dpi : system_dpi());
  scale.slot_metric = metric > 0 ? static_cast<std::uint32_t>(metric) : 0;
  RECT r{};
  if (bar && GetWindowRect(bar, &r) && r.bottom > r.top) {
    scale.taskbar_height = static_cast<std::uint32_t>(r.bottom - r.top);
  }
  return scale;
}

void WindowsTray::on_slot_changed(std::function<void()> handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->slot_changed = std::move(handler);
}

std::optional<std::vector<std::uint8_t>> WindowsTray::icon_png(std::string_view name) const {
  const auto png = built_in_image(name);
  if (!png) return std::nullopt;
  // A copy, so the caller's bytes do not depend on the built-in table.
  return std::vector<std::uint8_t>(png->begin(), png->end());
}

std::expected<TrayImage, std::string> WindowsTray::decode_png(
    std::span<const std::uint8_t> png) const {
  return windows_tray::decode_png(png);
}

NativeWindow WindowsTray::window() const {
  return reinterpret_cast<std::uintptr_t>(impl_->hwnd.load());
}

bool WindowsTray::added() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->added;
}

bool WindowsTray::menu_shown() const {
  return impl_->menu_up;
}

std::uint32_t WindowsTray::icon_side() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->side;
}

}  // namespace skydrift::windows_tray
