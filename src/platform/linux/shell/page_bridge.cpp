/*
 * Carries calls from a page to the app and the answers back. The injected script posts a message,
 * on_message turns it into a PageCall and hands it to the sink's deliver, and the reply closure in
 * that call settles a PendingReply. That object answers the page's promise at most once: with the
 * result, with an error, or with a rejection when the last copy of the closure is dropped unused.
 * An answer given on another thread is posted to the main loop, where the WebKit calls have to
 * run.
 */
#include "platform/linux/shell/page_bridge.hpp"

#include <fmt/core.h>

#include <atomic>
#include <utility>

#include "platform/linux/common/glib_ptr.hpp"

namespace skydrift::linux_shell {

using linux_common::adopt;
using linux_common::connect_signal;

namespace {

// The page sends {command, args, bytes}: args as JSON text, or bytes=true with no text when
// the page passed an ArrayBuffer or a typed array. A reply is JSON text; a rejection becomes
// an Error whose message is the rejection text.
constexpr const char* kBridgeScript = R"js((() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.skydrift;
  if (!channel || window.__skydriftBridge) return;
  const post = channel.postMessage.bind(channel);
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const toError = (e) => new Error(e && e.message !== undefined ? e.message : String(e));
  function invoke(command, args) {
    const bytes = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
    let text = '';
    if (!bytes) {
      try {
        text = stringify(args === undefined ? {} : args);
      } catch (e) {
        return Promise.reject(toError(e));
      }
      if (text === undefined) text = 'null';
    }
    return post({ command: String(command), args: text, bytes }).then(
      (reply) => (typeof reply === 'string' ? parse(reply) : null),
      (e) => { throw toError(e); });
  }
  Object.defineProperty(window, '__skydriftBridge', {
    value: Object.freeze({ invoke }), writable: false, enumerable: false, configurable: false,
  });
})();)js";

// The detail after "::" has to equal kBridgeChannel and the handlers.skydrift that the script
// looks up; were one of them changed alone, calls would no longer reach on_message.
constexpr const char* kSignal = "script-message-with-reply-received::skydrift";

// The reply and the context its values belong to; freed where the last holder goes (the
// main thread, as the posted work ends there).
struct ReplyHandle {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  // Takes a reference on both, as the signal only lends them while it runs and the answer may come
  // long after.
  ReplyHandle(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)),
        context(static_cast<JSCContext*>(g_object_ref(c))) {}
  ReplyHandle(const ReplyHandle&) = delete;
  ReplyHandle& operator=(const ReplyHandle&) = delete;
  ~ReplyHandle() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
};

// One pending reply. Settled once, on the main thread; dropped unsettled it rejects.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context, MainLoop* loop)
      : handle_(std::make_shared<ReplyHandle>(reply, context)), loop_(loop) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  // Runs when the last copy of the call's reply closure goes, on whichever thread that is; without
  // it the page's promise would stay pending.
  ~PendingReply() {
    if (!settled_.exchange(true)) hand_over(std::unexpected(std::string("the app gave no reply")));
  }

  void settle(std::expected<std::string, std::string> result) {
    // The exchange lets one caller through even when two threads settle at once; later results are
    // dropped. hand_over relies on this, because it moves handle_ away and a second run would find
    // it null.
    if (settled_.exchange(true)) return;
    hand_over(std::move(result));
  }

 private:
  void hand_over(std::expected<std::string, std::string> result) {
    auto work = [handle = std::move(handle_), result = std::move(result)] {
      if (result) {
        // The page runs JSON.parse on this string, so a result has to be JSON text: "null" gives
        // null, while an empty string makes the parse throw and the promise reject.
        JSCValue* value = jsc_value_new_string(handle->context, result->c_str());
        webkit_script_message_reply_return_value(handle->reply, value);
        g_object_unref(value);
      } else {
        webkit_script_message_reply_return_error_message(handle->reply, result.error().c_str());
      }
    };
    if (loop_->is_main_thread()) {
      work();
    } else {
      loop_->post(std::move(work));
    }
  }

  std::shared_ptr<ReplyHandle> handle_;
  // Not owned: the loop has to outlive every copy of a reply closure.
  MainLoop* loop_;
  std::atomic<bool> settled_{false};
};

std::string text_property(JSCValue* object, const char* name) {
  auto value = adopt(jsc_value_object_get_property(object, name));
  if (!value || !jsc_value_is_string(value.get())) return {};
  char* text = jsc_value_to_string(value.get());
  std::string copy = text ? text : "";
  g_free(text);
  return copy;
}

bool bool_property(JSCValue* object, const char* name) {
  auto value = adopt(jsc_value_object_get_property(object, name));
  // Only a real boolean true counts: a 1 or the string "true" gives false.
  return value && jsc_value_is_boolean(value.get()) && jsc_value_to_boolean(value.get());
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
  const BridgeSink& sink = **static_cast<std::shared_ptr<BridgeSink>*>(data);
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message), sink.loop);
  if (!jsc_value_is_object(message)) {
    pending->settle(std::unexpected(std::string("the bridge expects {command, args}")));
    return TRUE;
  }
  PageCall call;
  call.window_label = sink.label;
  // For example, invoke('ping') arrives as command "ping", bytes false and args "{}".
  call.command = text_property(message, "command");
  call.bytes_payload = bool_property(message, "bytes");
  call.args_json = call.bytes_payload ? std::string() : text_property(message, "args");
  call.reply = [pending](std::expected<std::string, std::string> result) {
    pending->settle(std::move(result));
  };
  if (!sink.deliver) {
    call.reply(std::unexpected(fmt::format("Command {} not found", call.command)));
    return TRUE;
  }
  sink.deliver(std::move(call));
  return TRUE;
}

void free_sink(gpointer data, GClosure*) {
  // Deletes the heap-held shared_ptr, not the sink itself, which goes with its last holder.
  delete static_cast<std::shared_ptr<BridgeSink>*>(data);
}

}  // namespace

const char* bridge_script() {
  return kBridgeScript;
}

gulong install_bridge(WebKitUserContentManager* content, std::shared_ptr<BridgeSink> sink) {
  WebKitUserScript* script =
      webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  const gulong handler = connect_signal(
      content, kSignal, on_message, new std::shared_ptr<BridgeSink>(std::move(sink)), free_sink);
  // Registered after the signal is connected, so no message can arrive before there is a handler
  // for it.
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeChannel,
                                                                         nullptr);
  return handler;
}

// Expects the id that install_bridge returned for this same manager. The injected script itself
// stays added.
void remove_bridge(WebKitUserContentManager* content, gulong handler) {
  webkit_user_content_manager_unregister_script_message_handler(content, kBridgeChannel);
  g_signal_handler_disconnect(content, handler);
}

}  // namespace skydrift::linux_shell
