/*
 * Checks the COM objects handed to WebView2: environment options that give out their settings
 * through getters, and a handler that wraps a lambda. Both are called through their interfaces,
 * and the results of QueryInterface and Release show which interfaces they answer to and how they
 * count references.
 */
#include "platform/windows/shell/web_options.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/windows/shell/web_com.hpp"

namespace skydrift::win {
namespace {

// Copies a string returned by a getter and frees the original, which COM leaves to the caller.
// Null gives empty text, and CoTaskMemFree accepts null.
std::wstring take(LPWSTR text) {
  std::wstring copy = text != nullptr ? text : L"";
  CoTaskMemFree(text);
  return copy;
}

TEST(WebOptions, CarryTheBrowserArgumentsAndTheTargetVersion) {
  auto options = make_environment_options(kWebBrowserArguments);
  LPWSTR text = nullptr;
  ASSERT_EQ(options->get_AdditionalBrowserArguments(&text), S_OK);
  EXPECT_EQ(take(text),
            L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
            L"--autoplay-policy=no-user-gesture-required");
  ASSERT_EQ(options->get_TargetCompatibleBrowserVersion(&text), S_OK);
  EXPECT_EQ(take(text), kWebView2TargetVersion);
  ASSERT_EQ(options->get_Language(&text), S_OK);
  EXPECT_EQ(take(text), L"");
  // Starts as TRUE so that the FALSE expected below must have been written by the getter.
  BOOL allow = TRUE;
  ASSERT_EQ(options->get_AllowSingleSignOnUsingOSPrimaryAccount(&allow), S_OK);
  EXPECT_FALSE(allow);
  EXPECT_EQ(options->get_AdditionalBrowserArguments(nullptr), E_POINTER);
}

TEST(WebOptions, AnswerOnlyTheirOwnInterface) {
  auto options = make_environment_options(L"x");
  void* out = nullptr;
  ASSERT_EQ(options->QueryInterface(IID_IUnknown, &out), S_OK);
  // A successful query adds a reference; giving it back at once keeps the count right for the
  // Release check at the end.
  static_cast<IUnknown*>(out)->Release();
  ASSERT_EQ(options->QueryInterface(IID_ICoreWebView2EnvironmentOptions, &out), S_OK);
  static_cast<IUnknown*>(out)->Release();
  EXPECT_EQ(options->QueryInterface(IID_ICoreWebView2EnvironmentOptions2, &out), E_NOINTERFACE);
  // out still held the pointer from the query before, so null shows that the refused query cleared
  // it.
  EXPECT_EQ(out, nullptr);
  // Two references now: ours and one more; the object lives until the last goes.
  options->AddRef();
  EXPECT_EQ(options->Release(), 1u);
}

TEST(WebHandler, InvokesItsFunctionAndCountsReferences) {
  int calls = 0;
  auto handler = make_handler<ICoreWebView2ExecuteScriptCompletedHandler,
                              IID_ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>(
      [&calls](HRESULT result, LPCWSTR text) -> HRESULT {
        ++calls;
        EXPECT_EQ(result, E_FAIL);
        EXPECT_STREQ(text, L"null");
        return S_OK;
      });
  EXPECT_EQ(handler->Invoke(E_FAIL, L"null"), S_OK);
  EXPECT_EQ(calls, 1);
  void* out = nullptr;
  EXPECT_EQ(handler->QueryInterface(IID_ICoreWebView2WebMessageReceivedEventHandler, &out),
            E_NOINTERFACE);
  ASSERT_EQ(handler->QueryInterface(IID_ICoreWebView2ExecuteScriptCompletedHandler, &out), S_OK);
  // The query raised the count from 1 to 2 and the refused one added nothing, so this Release
  // leaves the handler's own reference.
  EXPECT_EQ(static_cast<IUnknown*>(out)->Release(), 1u);
}

}  // namespace
}  // namespace skydrift::win
