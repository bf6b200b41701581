/*
 * Checks how messages from web pages become calls and how results go back as JSON. A BridgeRouter
 * is made with the app's base address; add ties a webview's address to a window label, and route
 * takes the sender, the page's address and the message text and gives a call or a refusal. A
 * sender must be added before its messages are routed. bridge_reply_json answers under the call's
 * id, and the last test holds the page's script to the same field names.
 */
#include "platform/windows/shell/web_bridge_codec.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace skydrift::win {
namespace {

constexpr const char* kApp = "https://skydrift.example/";

struct Senders {
  int show = 0, panel = 0, stranger = 0;  // their addresses stand for three webviews
};

TEST(WebBridge, CallCarriesItsIdCommandAndArgs) {
  Senders s;
  BridgeRouter router(kApp);
  router.add(&s.show, "show-1");
  auto call = router.route(&s.show, "https://skydrift.example/index.html?id=1",
                           R"({"id":7,"command":"show_event","args":"{\"kind\":\"ready\"}",)"
                           R"("bytes":false})");
  ASSERT_TRUE(call.has_value()) << call.error().text;
  EXPECT_EQ(call->window_label, "show-1");
  EXPECT_EQ(call->id, 7u);
  EXPECT_EQ(call->command, "show_event");
  // args is a string that itself holds JSON, so parsing the message takes off one layer of escapes
  // and leaves the inner JSON as text.
  EXPECT_EQ(call->args_json, R"({"kind":"ready"})");
  EXPECT_FALSE(call->bytes_payload);
}

TEST(WebBridge, BytesAndMissingArgs) {
  Senders s;
  BridgeRouter router(kApp);
  router.add(&s.show, "show-1");
  auto bytes = router.route(&s.show, "https://skydrift.example/index.html",
                            R"({"id":1,"command":"pause_capture","args":"","bytes":true})");
  ASSERT_TRUE(bytes.has_value());
  EXPECT_TRUE(bytes->bytes_payload);
  EXPECT_EQ(bytes->args_json, "");
  auto none = router.route(&s.show, "https://skydrift.example/index.html",
                           R"({"id":2,"command":"show_done"})");
  ASSERT_TRUE(none.has_value());
  // Absent args become an empty object, while the empty string sent with bytes above stays empty.
  EXPECT_EQ(none->args_json, "{}");
}

TEST(WebBridge, EachMessageGoesToTheWindowThatSentIt) {
  Senders s;
  BridgeRouter router(kApp);
  router.add(&s.show, "show-1");
  router.add(&s.panel, "panel-2");
  // A page cannot speak for another window: the label comes from the sender alone.
  const char* message = R"({"id":3,"command":"panel_set","args":"{}","label":"show-1"})";
  auto from_panel = router.route(&s.panel, "https://skydrift.example/panel.html", message);
  ASSERT_TRUE(from_panel.has_value());
  EXPECT_EQ(from_panel->window_label, "panel-2");

  auto from_stranger = router.route(&s.stranger, "https://skydrift.example/panel.html", message);
  ASSERT_FALSE(from_stranger.has_value());
  EXPECT_FALSE(from_stranger.error().id.has_value());  // no reply to a webview we do not know

  router.remove(&s.panel);
  // The panel's message passed before and fails now, since remove ends the link between this
  // address and its label; the show's own link must survive that.
  EXPECT_FALSE(router.route(&s.panel, "https://skydrift.example/panel.html", message));
  EXPECT_TRUE(router.route(&s.show, "https://skydrift.example/index.html", message));
}

TEST(WebBridge, RefusesPagesOutsideTheAppAndBadMessages) {
  Senders s;
  BridgeRouter router(kApp);
  router.add(&s.show, "show-1");
  struct Case {
    const char* source;
    const char* message;
    bool replied;  // the refusal carries the id, so the page's promise is rejected
  };
  // The first three fail on the page's address and carry no id, though their messages have one.
  // The second differs from the app's address only after the host's last letter, so the closing
  // slash of kApp counts; the third begins with all of kApp and is refused for its "..". A missing
  // or negative id gives nothing to reply to, but once id 4 is read, a missing or non-string
  // command is refused under it.
  for (const Case& c : std::initializer_list<Case>{
           {"https://example.com/", R"({"id":1,"command":"show_done"})", false},
           {"https://skydrift.example.evil/index.html", R"({"id":1,"command":"x"})", false},
           {"https://skydrift.example/../x", R"({"id":1,"command":"x"})", false},
           {"https://skydrift.example/index.html", "not json", false},
           {"https://skydrift.example/index.html", R"("a string")", false},
           {"https://skydrift.example/index.html", R"({"command":"show_done"})", false},
           {"https://skydrift.example/index.html", R"({"id":-1,"command":"show_done"})", false},
           {"https://skydrift.example/index.html", R"({"id":4})", true},
           {"https://skydrift.example/index.html", R"({"id":4,"command":5})", true},
       }) {
    auto routed = router.route(&s.show, c.source, c.message);
    ASSERT_FALSE(routed.has_value()) << c.source << " " << c.message;
    EXPECT_EQ(routed.error().id.has_value(), c.replied) << c.message;
    EXPECT_FALSE(routed.error().text.empty());
  }
}

TEST(WebBridge, RepliesNameTheirCall) {
  const auto ok = nlohmann::json::parse(bridge_reply_json(9, std::string(R"({"a":[1,2]})")));
  // The value goes back as a string of JSON text, not as a nested object, so the page has to parse
  // it itself.
  EXPECT_EQ(ok, (nlohmann::json{{"id", 9}, {"value", R"({"a":[1,2]})"}}));
  const auto failed = nlohmann::json::parse(
      bridge_reply_json(10, std::unexpected(std::string("Command nope not found"))));
  EXPECT_EQ(failed, (nlohmann::json{{"id", 10}, {"error", "Command nope not found"}}));
  // Text that is not UTF-8 still gives a message the page can read.
  const auto odd = nlohmann::json::parse(bridge_reply_json(11, std::string("\xff")));
  EXPECT_EQ(odd["id"], 11);
  EXPECT_TRUE(odd["value"].is_string());
}

TEST(WebBridge, ScriptSpeaksTheSameMessages) {
  const std::string_view script = web_bridge_script();
  // The script's text is searched, not run, so a renamed field or even other spacing in the last
  // piece fails here.
  for (const char* part : {"window.chrome.webview", "__skydriftBridge", "postMessage",
                           "addEventListener('message'", "reply.id", "reply.error", "reply.value",
                           "{ id, command: String(command), args: text, bytes }"}) {
    EXPECT_NE(script.find(part), std::string_view::npos) << part;
  }
}

}  // namespace
}  // namespace skydrift::win
