// Owning handles for the Win32 objects the providers hold: each closes its object once, is
// move-only, and offers get(), release(), reset() and a test for holding something.
#pragma once

#include <windows.h>

#include <utility>

namespace skydrift::win {

// Traits give the handle type, its empty value, and how to close it.
template <typename Traits>
class Unique {
 public:
  using pointer = typename Traits::pointer;

  Unique() = default;
  explicit Unique(pointer value) : value_(value) {}
  Unique(const Unique&) = delete;
  Unique& operator=(const Unique&) = delete;
  Unique(Unique&& other) noexcept : value_(other.release()) {}
  Unique& operator=(Unique&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~Unique() { reset(); }

  pointer get() const { return value_; }
  explicit operator bool() const { return Traits::valid(value_); }
  pointer release() { return std::exchange(value_, Traits::empty()); }
  void reset(pointer value = Traits::empty()) {
    pointer old = std::exchange(value_, value);
    if (Traits::valid(old)) Traits::close(old);
  }

 private:
  pointer value_ = Traits::empty();
};

template <typename T, auto Close>
struct NullEmptyTraits {
  using pointer = T;
  static constexpr T empty() { return nullptr; }
  static bool valid(T value) { return value != nullptr; }
  static void close(T value) { Close(value); }
};

struct KernelHandleTraits {
  using pointer = HANDLE;
  static HANDLE empty() { return nullptr; }
  // Some calls give null on failure, others INVALID_HANDLE_VALUE: both hold nothing.
  static bool valid(HANDLE value) { return value != nullptr && value != INVALID_HANDLE_VALUE; }
  static void close(HANDLE value) { ::CloseHandle(value); }
};

inline void destroy_window(HWND window) {
  ::DestroyWindow(window);
}
inline void close_key(HKEY key) {
  ::RegCloseKey(key);
}
inline void destroy_icon(HICON icon) {
  ::DestroyIcon(icon);
}
inline void delete_dc(HDC dc) {
  ::DeleteDC(dc);
}
inline void free_library(HMODULE module) {
  ::FreeLibrary(module);
}

using UniqueHandle = Unique<KernelHandleTraits>;
using UniqueHwnd = Unique<NullEmptyTraits<HWND, destroy_window>>;
using UniqueHkey = Unique<NullEmptyTraits<HKEY, close_key>>;
using UniqueHicon = Unique<NullEmptyTraits<HICON, destroy_icon>>;
using UniqueHdc = Unique<NullEmptyTraits<HDC, delete_dc>>;
using UniqueHmodule = Unique<NullEmptyTraits<HMODULE, free_library>>;

template <typename T>
struct GdiObjectTraits {
  using pointer = T;
  static constexpr T empty() { return nullptr; }
  static bool valid(T value) { return value != nullptr; }
  static void close(T value) { ::DeleteObject(static_cast<HGDIOBJ>(value)); }
};

// HBITMAP, HBRUSH, HFONT, HRGN, ...
template <typename T>
using UniqueGdiObject = Unique<GdiObjectTraits<T>>;

// A window's device context from GetDC, given back with ReleaseDC on the same window.
class WindowDc {
 public:
  WindowDc() = default;
  explicit WindowDc(HWND window) : window_(window), dc_(::GetDC(window)) {}
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  WindowDc(WindowDc&& other) noexcept
      : window_(std::exchange(other.window_, nullptr)), dc_(std::exchange(other.dc_, nullptr)) {}
  WindowDc& operator=(WindowDc&& other) noexcept {
    if (this != &other) {
      reset();
      window_ = std::exchange(other.window_, nullptr);
      dc_ = std::exchange(other.dc_, nullptr);
    }
    return *this;
  }
  ~WindowDc() { reset(); }

  HDC get() const { return dc_; }
  HWND window() const { return window_; }
  explicit operator bool() const { return dc_ != nullptr; }
  // Gives up the DC without releasing it; the caller pairs it with ReleaseDC on window().
  HDC release() {
    window_ = nullptr;
    return std::exchange(dc_, nullptr);
  }
  void reset() {
    if (dc_ != nullptr) ::ReleaseDC(window_, dc_);
    dc_ = nullptr;
    window_ = nullptr;
  }

 private:
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
};

// A COM interface pointer holding one reference.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  // Takes over a reference the caller owns.
  explicit ComPtr(T* value) : value_(value) {}
  ComPtr(const ComPtr& other) : value_(other.value_) {
    if (value_ != nullptr) value_->AddRef();
  }
  ComPtr& operator=(const ComPtr& other) {
    if (this != &other) {
      if (other.value_ != nullptr) other.value_->AddRef();
      reset(other.value_);
    }
    return *this;
  }
  ComPtr(ComPtr&& other) noexcept : value_(other.release()) {}
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~ComPtr() { reset(); }

  T* get() const { return value_; }
  T* operator->() const { return value_; }
  explicit operator bool() const { return value_ != nullptr; }
  T* release() { return std::exchange(value_, nullptr); }
  void reset(T* value = nullptr) {
    T* old = std::exchange(value_, value);
    if (old != nullptr) old->Release();
  }
  // For an out-parameter: drops what it held and gives the slot to fill.
  T** put() {
    reset();
    return &value_;
  }

 private:
  T* value_ = nullptr;
};

}  // namespace skydrift::win
