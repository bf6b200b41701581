/*
 * Implements the options object that the WebView2 loader reads through COM when it makes an
 * environment. The arguments come in through make_environment_options, the target version is the
 * SDK's, and the string getters hand out copies that the caller owns. The object counts its own
 * references and deletes itself when the last one is released.
 */
#include "platform/windows/shell/web_options.hpp"

#include <atomic>
#include <utility>

namespace skydrift::win {

namespace {

// A copy the caller frees with CoTaskMemFree, as the interface asks.
HRESULT co_copy(const std::wstring& text, LPWSTR* out) {
  if (out == nullptr) return E_POINTER;
  // One more character for the terminator: three characters take (3 + 1) * 2 = 8 bytes. Empty text
  // still gives an allocated, empty string and not null.
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (copy == nullptr) return E_OUTOFMEMORY;
  std::copy(text.c_str(), text.c_str() + text.size() + 1, copy);
  *out = copy;
  return S_OK;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"  // COM: freed by Release

class EnvironmentOptions final : public ICoreWebView2EnvironmentOptions {
 public:
  explicit EnvironmentOptions(std::wstring arguments)
      : arguments_(std::move(arguments)), target_(kWebView2TargetVersion) {}
  EnvironmentOptions(const EnvironmentOptions&) = delete;
  EnvironmentOptions& operator=(const EnvironmentOptions&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ICoreWebView2EnvironmentOptions)) {
      *out = static_cast<ICoreWebView2EnvironmentOptions*>(this);
      AddRef();
      return S_OK;
    }
    // The later options interfaces are optional: the loader takes their defaults.
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local, since references_ can no longer be read after the delete.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return co_copy(arguments_, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    // A std::wstring cannot be assigned from null, so null clears the value; the other string
    // setters do the same.
    arguments_ = value != nullptr ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override {
    return co_copy(language_, value);
  }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override {
    language_ = value != nullptr ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return co_copy(target_, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    target_ = value != nullptr ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    if (allow == nullptr) return E_POINTER;
    *allow = single_sign_on_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
    single_sign_on_ = allow;
    return S_OK;
  }

 private:
  // Private, so that the object can be neither put on the stack nor deleted from outside; Release
  // is how it ends.
  ~EnvironmentOptions() = default;
  std::wstring arguments_;
  std::wstring language_;
  std::wstring target_;
  BOOL single_sign_on_ = FALSE;
  // Starts at 1 for the creator; make_environment_options hands that reference to the ComPtr
  // without another AddRef.
  std::atomic<ULONG> references_{1};
};

#pragma GCC diagnostic pop

}  // namespace

ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(std::wstring arguments) {
  return ComPtr<ICoreWebView2EnvironmentOptions>(new EnvironmentOptions(std::move(arguments)));
}

}  // namespace skydrift::win
