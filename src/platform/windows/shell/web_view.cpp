/*
 * Hosts one WebView2 page in its own window and carries calls between the page and the app.
 * create() makes the host window and asks the environment for a controller; when that arrives,
 * attach() sets it up, subscribes to its events and starts the navigation. on_resource() then
 * answers the page's requests from the app's assets, and on_message() routes page calls to the
 * app, whose answers return through PendingReply and post_reply(). close() also copes with a setup
 * that stopped halfway. The context is a plain pointer and must outlive the view and its pending
 * callbacks.
 */
#include "platform/windows/shell/web_view.hpp"

#include <fmt/core.h>
#include <shlwapi.h>

#include <atomic>

#include "platform/web_assets/asset_names.hpp"
#include "platform/windows/common/error_text.hpp"
#include "platform/windows/common/wide.hpp"
#include "platform/windows/shell/web_com.hpp"

namespace skydrift::win {

namespace {

using ControllerMade = Handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                               IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                               HRESULT, ICoreWebView2Controller*>;
using ResourceRequested = Handler<ICoreWebView2WebResourceRequestedEventHandler,
                                  IID_ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                                  ICoreWebView2WebResourceRequestedEventArgs*>;
using NavigationStarting = Handler<ICoreWebView2NavigationStartingEventHandler,
                                   IID_ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                                   ICoreWebView2NavigationStartingEventArgs*>;
using NewWindowRequested = Handler<ICoreWebView2NewWindowRequestedEventHandler,
                                   IID_ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                                   ICoreWebView2NewWindowRequestedEventArgs*>;
using MessageReceived = Handler<ICoreWebView2WebMessageReceivedEventHandler,
                                IID_ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                                ICoreWebView2WebMessageReceivedEventArgs*>;
using ScriptDone = Handler<ICoreWebView2ExecuteScriptCompletedHandler,
                           IID_ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>;
using ScriptAdded =
    Handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
            IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>;

// Returns from the enclosing function on a failed HRESULT, so it fits only functions that return a
// std::expected with a string error. The call is evaluated once, and the do-while makes the macro
// a single statement.
#define SKYDRIFT_CHECK(what, call)                                                  \
  do {                                                                              \
    const HRESULT checked_hr = (call);                                              \
    if (FAILED(checked_hr)) return std::unexpected(hresult_text(what, checked_hr)); \
  } while (false)

// The page's settles once; dropped unsettled it rejects, as the bridge promises.
class PendingReply {
 public:
  // One object is shared by the copies of a call's reply function. The first settle() wins:
  // settled_ goes from false to true once, so a second reply and the destructor find true and send
  // nothing. The atomic exchange keeps this true when replies come from different threads.
  PendingReply(std::weak_ptr<WebView> view, std::uint64_t id,
               std::function<void(std::function<void()>)> post)
      : view_(std::move(view)), id_(id), post_(std::move(post)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() {
    // Reached with settled_ still false when the last copy of the reply function is dropped
    // without a call; the page would otherwise wait forever.
    if (!settled_.exchange(true)) send(std::unexpected(std::string("the app gave no reply")));
  }
  void settle(std::expected<std::string, std::string> result) {
    if (!settled_.exchange(true)) send(std::move(result));
  }

 private:
  void send(std::expected<std::string, std::string> result) {
    // The webview is touched on the main thread only.
    post_([view = view_, id = id_, result = std::move(result)] {
      if (auto alive = view.lock()) alive->post_reply(id, result);
    });
  }
  std::weak_ptr<WebView> view_;
  std::uint64_t id_;
  std::function<void(std::function<void()>)> post_;
  std::atomic<bool> settled_{false};
};

COREWEBVIEW2_COLOR color_of(std::uint32_t rgba, bool transparent) {
  COREWEBVIEW2_COLOR color{};
  // The BYTE cast keeps the lowest eight bits after the shift: for 0x336699CC, rgba >> 16 is
  // 0x3366, so G becomes 0x66.
  color.R = static_cast<BYTE>(rgba >> 24);
  color.G = static_cast<BYTE>(rgba >> 16);
  color.B = static_cast<BYTE>(rgba >> 8);
  // WebView2 takes an alpha of 0 or 255 only: nothing under a transparent page, else opaque.
  color.A = transparent ? 0 : 255;
  return color;
}

std::string header_of(ICoreWebView2HttpRequestHeaders* headers, const wchar_t* name) {
  BOOL present = FALSE;
  if (headers == nullptr || FAILED(headers->Contains(name, &present)) || !present) return {};
  LPWSTR value = nullptr;
  if (FAILED(headers->GetHeader(name, &value))) return {};
  return take_co_string(value);
}

}  // namespace

// Returns the view while its controller is still being made; null means that made has already been
// called with the error. The caller must keep the returned pointer: the completion holds only a
// weak one, so letting go of the view turns the creation into an error.
std::shared_ptr<WebView> WebView::create(const WebWindowSpec& spec, const std::string& url,
                                         ICoreWebView2Environment* environment,
                                         const WebViewContext* context, Made made) {
  std::shared_ptr<WebView> view(new WebView());
  view->self_ = view;
  view->label_ = spec.label;
  view->url_ = url;
  view->background_rgba_ = spec.background_rgba;
  view->transparent_ = spec.transparent;
  view->context_ = context;
  view->environment_.reset(environment);
  // The environment is only borrowed from the caller and reset() adds no reference, so the view
  // adds its own.
  environment->AddRef();
  WebView* raw = view.get();
  // The callbacks can hold a raw pointer because events_ is part of the view, and close() lets the
  // window go before the view is destroyed. Creating the window can already send WM_SIZE, when
  // there is neither a controller nor a stored hwnd_; the check on controller_ skips it, and
  // attach() sets the first bounds.
  view->events_.resized = [raw] {
    if (!raw->controller_) return;
    RECT bounds{};
    if (GetClientRect(raw->hwnd_.get(), &bounds)) {
      const HRESULT hr = raw->controller_->put_Bounds(bounds);
      if (FAILED(hr)) raw->context_->log(hresult_text("WebView2 put_Bounds", hr));
    }
  };
  // close() sets closed_ before it lets the window go, so a deactivation caused by that is not
  // reported as lost focus.
  view->events_.deactivated = [raw] {
    if (!raw->closed_ && raw->context_->focus_lost) raw->context_->focus_lost(raw->label_);
  };
  view->events_.focused = [raw] {
    if (!raw->controller_) return;
    const HRESULT hr = raw->controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    if (FAILED(hr)) raw->context_->log(hresult_text("WebView2 MoveFocus", hr));
  };

  const WebWindowStyles styles = web_window_styles(spec, windows_build_number());
  auto hwnd = make_host_window(spec, styles, &view->events_, context->log);
  if (!hwnd) {
    made(std::unexpected(hwnd.error()));
    return nullptr;
  }
  view->hwnd_.reset(*hwnd);

  std::weak_ptr<WebView> weak = view;
  ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> handler(new ControllerMade(
      [weak, made](HRESULT result, ICoreWebView2Controller* controller) -> HRESULT {
        auto alive = weak.lock();
        // The window may be closed while the controller is being made. One that arrives late has
        // no view to own it, so it is closed here.
        if (!alive || alive->closed_) {
          if (controller != nullptr) controller->Close();
          made(std::unexpected(std::string("the window was destroyed while it was made")));
          return S_OK;
        }
        // A success code without a controller is reported as E_POINTER, so that the error text
        // carries a failing code.
        if (FAILED(result) || controller == nullptr) {
          made(std::unexpected(
              hresult_text("CreateCoreWebView2Controller", FAILED(result) ? result : E_POINTER)));
          return S_OK;
        }
        made(alive->attach(controller));
        return S_OK;
      }));
  const HRESULT hr = environment->CreateCoreWebView2Controller(view->hwnd_.get(), handler.get());
  if (FAILED(hr)) {
    made(std::unexpected(hresult_text("CreateCoreWebView2Controller", hr)));
    return nullptr;
  }
  return view;
}

// Stops at the first failed step and leaves what was done in the members, where close() finds it:
// controller_ is set first, and a subscription gets its added flag only after it has succeeded.
std::expected<void, std::string> WebView::attach(ICoreWebView2Controller* controller) {
  controller->AddRef();
  controller_.reset(controller);
  SKYDRIFT_CHECK("get_CoreWebView2", controller_->get_CoreWebView2(webview_.put()));

  ComPtr<ICoreWebView2Settings> settings;
  SKYDRIFT_CHECK("get_Settings", webview_->get_Settings(settings.put()));
  SKYDRIFT_CHECK("put_AreDefaultContextMenusEnabled",
                 settings->put_AreDefaultContextMenusEnabled(FALSE));
  SKYDRIFT_CHECK("put_AreDevToolsEnabled", settings->put_AreDevToolsEnabled(FALSE));
  SKYDRIFT_CHECK("put_IsStatusBarEnabled", settings->put_IsStatusBarEnabled(FALSE));
  SKYDRIFT_CHECK("put_IsZoomControlEnabled", settings->put_IsZoomControlEnabled(FALSE));
  SKYDRIFT_CHECK("put_IsWebMessageEnabled", settings->put_IsWebMessageEnabled(TRUE));

  ComPtr<ICoreWebView2Controller2> controller2;
  // The background colour is on a later interface than ICoreWebView2Controller; a runtime without
  // that interface fails the setup here.
  SKYDRIFT_CHECK("ICoreWebView2Controller2",
                 controller_->QueryInterface(IID_ICoreWebView2Controller2,
                                             reinterpret_cast<void**>(controller2.put())));
  SKYDRIFT_CHECK("put_DefaultBackgroundColor",
                 controller2->put_DefaultBackgroundColor(color_of(background_rgba_, transparent_)));
  RECT bounds{};
  if (!GetClientRect(hwnd_.get(), &bounds))
    return std::unexpected(last_error_text("GetClientRect"));
  SKYDRIFT_CHECK("put_Bounds", controller_->put_Bounds(bounds));

  // Handlers that only log or refuse something capture the context, and the label where they need
  // it, so they do not depend on the view when they run late.
  const WebViewContext* context = context_;
  const std::string label = label_;
  ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> added(
      new ScriptAdded([context, label](HRESULT result, LPCWSTR) -> HRESULT {
        if (FAILED(result)) {
          context->log(hresult_text(fmt::format("{}: the page bridge", label), result));
        }
        return S_OK;
      }));
  // This only starts the work: a failure to start ends attach(), while a later one reaches the
  // handler above and is logged.
  SKYDRIFT_CHECK("AddScriptToExecuteOnDocumentCreated",
                 webview_->AddScriptToExecuteOnDocumentCreated(widen(web_bridge_script()).c_str(),
                                                               added.get()));

  SKYDRIFT_CHECK("AddWebResourceRequestedFilter", webview_->AddWebResourceRequestedFilter(
                                                      widen(fmt::format("{}*", kWebAppUrl)).c_str(),
                                                      COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL));
  // The handlers that call into the view use this raw pointer. That holds only because close(),
  // which the destructor also calls, unsubscribes them.
  WebView* raw = this;
  ComPtr<ICoreWebView2WebResourceRequestedEventHandler> on_resource_handler(new ResourceRequested(
      [raw](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) -> HRESULT {
        return raw->on_resource(args);
      }));
  SKYDRIFT_CHECK("add_WebResourceRequested",
                 webview_->add_WebResourceRequested(on_resource_handler.get(), &resource_.token));
  resource_.added = true;

  // The pages never leave the app's origin and never open windows.
  ComPtr<ICoreWebView2NavigationStartingEventHandler> on_navigation(new NavigationStarting(
      [context](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
        LPWSTR uri = nullptr;
        const HRESULT hr = args->get_Uri(&uri);
        const std::string target = take_co_string(uri);
        // A target that could not be read is cancelled too. The first navigation to url_ also
        // passes through here, so url_ must itself name an asset under kWebAppUrl.
        if (FAILED(hr) || !web_assets::asset_name_under(target, kWebAppUrl)) {
          const HRESULT cancelled = args->put_Cancel(TRUE);
          if (FAILED(cancelled)) context->log(hresult_text("WebView2 put_Cancel", cancelled));
        }
        return S_OK;
      }));
  SKYDRIFT_CHECK("add_NavigationStarting",
                 webview_->add_NavigationStarting(on_navigation.get(), &navigation_.token));
  navigation_.added = true;
  ComPtr<ICoreWebView2NewWindowRequestedEventHandler> on_new_window(new NewWindowRequested(
      [context](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) -> HRESULT {
        const HRESULT hr = args->put_Handled(TRUE);  // handled: no window opens
        if (FAILED(hr)) context->log(hresult_text("WebView2 put_Handled", hr));
        return S_OK;
      }));
  SKYDRIFT_CHECK("add_NewWindowRequested",
                 webview_->add_NewWindowRequested(on_new_window.get(), &new_window_.token));
  new_window_.added = true;

  // Comes before the message subscription, so that the router has this webview and its label by
  // the time a message can arrive.
  context_->router->add(webview_.get(), label_);
  ComPtr<ICoreWebView2WebMessageReceivedEventHandler> on_message_handler(new MessageReceived(
      [raw](ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) -> HRESULT {
        return raw->on_message(sender, args);
      }));
  SKYDRIFT_CHECK("add_WebMessageReceived",
                 webview_->add_WebMessageReceived(on_message_handler.get(), &message_.token));
  message_.added = true;

  // Comes last, so that the filter and the handlers are in place before the page makes its first
  // request.
  SKYDRIFT_CHECK("Navigate", webview_->Navigate(widen(url_).c_str()));
  return {};
}

// No deferral is taken, so the response has to be set before this returns. A failure is logged and
// still returns S_OK, with the request left without a response from here.
HRESULT WebView::on_resource(ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  HRESULT hr = args->get_Request(request.put());
  if (FAILED(hr)) {
    context_->log(hresult_text("WebView2 get_Request", hr));
    return S_OK;
  }
  LPWSTR uri = nullptr;
  hr = request->get_Uri(&uri);
  // The caller owns the strings these getters give, so take_co_string gets each one before hr is
  // checked.
  const std::string url = take_co_string(uri);
  ComPtr<ICoreWebView2HttpRequestHeaders> headers;
  if (SUCCEEDED(hr)) hr = request->get_Headers(headers.put());
  if (FAILED(hr)) {
    context_->log(hresult_text("WebView2 request", hr));
    return S_OK;
  }
  const web_assets::AssetResponse answer = web_assets::answer_asset_request(
      url, kWebAppUrl, header_of(headers.get(), L"Range"), context_->assets);

  // A stream of its own over a copy of the slice; the engine may read it on another thread.
  ComPtr<IStream> stream(
      SHCreateMemStream(answer.body.data(), static_cast<UINT>(answer.body.size())));
  if (!stream) {
    context_->log(fmt::format("{}: SHCreateMemStream failed for {}", label_, url));
    return S_OK;
  }
  ComPtr<ICoreWebView2WebResourceResponse> response;
  hr = environment_->CreateWebResourceResponse(
      stream.get(), answer.status, widen(answer.reason).c_str(),
      widen(web_assets::header_block(answer)).c_str(), response.put());
  if (SUCCEEDED(hr)) hr = args->put_Response(response.get());
  if (FAILED(hr)) context_->log(hresult_text("WebView2 response", hr));
  return S_OK;
}

HRESULT WebView::on_message(ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) {
  LPWSTR source = nullptr;
  LPWSTR json = nullptr;
  HRESULT hr = args->get_Source(&source);
  const std::string source_url = take_co_string(source);
  if (SUCCEEDED(hr)) hr = args->get_WebMessageAsJson(&json);
  const std::string message = take_co_string(json);
  if (FAILED(hr)) {
    context_->log(hresult_text("WebView2 web message", hr));
    return S_OK;
  }
  auto routed = context_->router->route(sender, source_url, message);
  if (!routed) {
    // A refused message is answered only when its error carries an id; without one there is no
    // waiting call on the page to reject.
    if (routed.error().id) post_reply(*routed.error().id, std::unexpected(routed.error().text));
    return S_OK;
  }
  // From here on the page gets an answer as long as the window is open: from reply, or from the
  // destructor once the last copy of reply is gone. std::function needs a copyable closure and
  // PendingReply cannot be copied, hence the shared_ptr.
  auto pending = std::make_shared<PendingReply>(self_, routed->id, context_->post_to_main);
  PageCall call;
  call.window_label = routed->window_label;
  call.command = routed->command;
  call.args_json = routed->args_json;
  call.bytes_payload = routed->bytes_payload;
  call.reply = [pending](std::expected<std::string, std::string> result) {
    pending->settle(std::move(result));
  };
  if (context_->page_call) {
    context_->page_call(std::move(call));
  } else {
    call.reply(std::unexpected(fmt::format("Command {} not found", call.command)));
  }
  return S_OK;
}

// PendingReply posts its replies, so the window may have been closed before this runs; the reply
// is then dropped without an error.
void WebView::post_reply(std::uint64_t id, const std::expected<std::string, std::string>& result) {
  if (closed_ || !webview_) return;
  const HRESULT hr = webview_->PostWebMessageAsJson(widen(bridge_reply_json(id, result)).c_str());
  if (FAILED(hr)) context_->log(hresult_text(fmt::format("{}: PostWebMessageAsJson", label_), hr));
}

// Success means only that the script was handed over. Before attach() has the webview, and after
// close(), the caller gets an error instead.
std::expected<void, std::string> WebView::evaluate(const std::string& script) {
  if (closed_ || !webview_) return std::unexpected(fmt::format("no window {}", label_));
  const WebViewContext* context = context_;
  const std::string label = label_;
  ComPtr<ICoreWebView2ExecuteScriptCompletedHandler> done(
      new ScriptDone([context, label](HRESULT result, LPCWSTR) -> HRESULT {
        // Fire and forget: the result is never read, a failure only logged.
        if (FAILED(result))
          context->log(hresult_text(fmt::format("{}: ExecuteScript", label), result));
        return S_OK;
      }));
  SKYDRIFT_CHECK("ExecuteScript", webview_->ExecuteScript(widen(script).c_str(), done.get()));
  return {};
}

void WebView::close() {
  if (closed_) return;
  // Set before the steps below, since they can cause window messages and replies may still be
  // queued; deactivated and post_reply() both look at it.
  closed_ = true;
  if (webview_) {
    context_->router->remove(webview_.get());
    // Only what was added is removed: if attach() stopped at add_NavigationStarting, resource_ is
    // unsubscribed and the other three are skipped.
    const auto remove = [this](const char* what, const Subscription& subscription, auto call) {
      if (!subscription.added) return;
      const HRESULT hr = call(subscription.token);
      if (FAILED(hr)) context_->log(hresult_text(fmt::format("{}: {}", label_, what), hr));
    };
    ICoreWebView2* view = webview_.get();
    remove("remove_WebResourceRequested", resource_,
           [view](EventRegistrationToken t) { return view->remove_WebResourceRequested(t); });
    remove("remove_NavigationStarting", navigation_,
           [view](EventRegistrationToken t) { return view->remove_NavigationStarting(t); });
    remove("remove_NewWindowRequested", new_window_,
           [view](EventRegistrationToken t) { return view->remove_NewWindowRequested(t); });
    remove("remove_WebMessageReceived", message_,
           [view](EventRegistrationToken t) { return view->remove_WebMessageReceived(t); });
  }
  if (controller_) {
    // The webview is shut down while its parent window still exists, so this has to stay ahead of
    // hwnd_.reset().
    const HRESULT hr = controller_->Close();
    if (FAILED(hr)) context_->log(hresult_text(fmt::format("{}: Close", label_), hr));
  }
  webview_.reset();
  controller_.reset();
  environment_.reset();
  // The window's last messages still find events_ intact, and resized and focused do nothing
  // because controller_ is already null.
  hwnd_.reset();
}

// Covers an owner that lets go without closing: the window and the handlers hold raw pointers to
// this view, so they must be gone before its members are.
WebView::~WebView() {
  close();
}

}  // namespace skydrift::win
