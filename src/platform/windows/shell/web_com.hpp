// Small COM objects of our own for WebView2: a completion or event handler made from a
// function, and the text WebView2 hands out in CoTaskMem strings.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/windows/common/handles.hpp"
#include "platform/windows/common/wide.hpp"
#include "platform/windows/shell/web_sdk.hpp"

namespace skydrift::win {

// COM objects are freed by Release, never deleted through an interface pointer, so the
// interfaces have no virtual destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// One handler interface with one Invoke, answered by `invoke`; reference counted.
template <typename Interface, const IID& kIid, typename... Args>
class Handler final : public Interface {
 public:
  explicit Handler(std::function<HRESULT(Args...)> invoke) : invoke_(std::move(invoke)) {}
  Handler(const Handler&) = delete;
  Handler& operator=(const Handler&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIid)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    return invoke_ ? invoke_(args...) : S_OK;
  }

 private:
  ~Handler() = default;
  std::function<HRESULT(Args...)> invoke_;
  std::atomic<ULONG> references_{1};
};

#pragma GCC diagnostic pop

// A new handler holding the one reference the caller gets.
template <typename Interface, const IID& kIid, typename... Args>
ComPtr<Interface> make_handler(std::type_identity_t<std::function<HRESULT(Args...)>> invoke) {
  return ComPtr<Interface>(new Handler<Interface, kIid, Args...>(std::move(invoke)));
}

// Takes a string WebView2 allocated with CoTaskMemAlloc, as UTF-8, and frees it.
inline std::string take_co_string(LPWSTR text) {
  std::string copy = text != nullptr ? narrow(text) : std::string();
  CoTaskMemFree(text);
  return copy;
}

}  // namespace skydrift::win
