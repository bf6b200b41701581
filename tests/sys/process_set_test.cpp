/*
 * Checks which rows of a process snapshot count as the app's own: the closure starts at a root pid
 * and follows parent links down through rows whose name a predicate accepts. The expected lists
 * are in ascending pid order, and the comparisons are sensitive to that order.
 */
#include "sys/process_set.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace skydrift {
namespace {

using ::testing::ElementsAre;

bool webview2(std::string_view name) {
  return name == kWebView2ProcessName;
}

TEST(ProcessSetClosure, WebView2Tree) {
  // 100 is the app; 900 is another app with WebView2 processes of its own.
  const std::vector<ProcessRow> rows = {
      {4, 0, "System"},
      {900, 4, "other.exe"},
      {901, 900, "msedgewebview2.exe"},
      {902, 900, "msedgewebview2.exe"},
      {203, 201, "msedgewebview2.exe"},  // a grandchild listed before its parent
      {100, 4, "skydrift.exe"},
      {201, 100, "msedgewebview2.exe"},
      {202, 100, "msedgewebview2.exe"},
      {300, 100, "notepad.exe"},
      {301, 300, "msedgewebview2.exe"},  // below a process that is not kept
      {400, 100, "MSEDGEWEBVIEW2.EXE"},  // names are compared case-sensitively
  };
  // 203 joins through 201 although its row comes first, so one pass down the rows would miss it.
  // 901 and 902 have the right name but descend from 900, and 301 is cut off because its parent
  // 300 is not kept.
  EXPECT_THAT(process_set_closure(100, rows, webview2), ElementsAre(100, 201, 202, 203));
}

TEST(ProcessSetClosure, EdgeCases) {
  struct Case {
    const char* what;
    std::vector<ProcessRow> rows;
    std::vector<std::uint32_t> set;
  };
  // The root belongs to the set even without a row of its own or with a name the predicate
  // rejects. In the cycle, 500 and 501 are each other's parent and never lead to 100, so the
  // search must end without them.
  const Case cases[] = {
      {"no snapshot rows: the app alone", {}, {100}},
      {"no web engine", {{100, 1, "skydrift.exe"}, {200, 100, "helper.exe"}}, {100}},
      {"the app itself named like the engine is listed once",
       {{100, 1, "msedgewebview2.exe"}, {200, 100, "msedgewebview2.exe"}},
       {100, 200}},
      {"duplicate rows count once",
       {{200, 100, "msedgewebview2.exe"}, {200, 100, "msedgewebview2.exe"}},
       {100, 200}},
      {"a cycle of others does not join",
       {{500, 501, "msedgewebview2.exe"}, {501, 500, "msedgewebview2.exe"}},
       {100}},
      {"deep chain in reverse order",
       {{204, 203, "msedgewebview2.exe"},
        {203, 202, "msedgewebview2.exe"},
        {202, 201, "msedgewebview2.exe"},
        {201, 100, "msedgewebview2.exe"}},
       {100, 201, 202, 203, 204}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(process_set_closure(100, c.rows, webview2), c.set) << c.what;
}

TEST(ProcessSetClosure, WebKitNames) {
  // The whole name must match, case included: one letter short or all lower case is refused.
  const std::pair<const char*, bool> cases[] = {
      {"WebKitWebProcess", true},    {"WebKitNetworkProcess", true},
      {"WebKitGPUProcess", true},    {"WebKitWebProces", false},
      {"webkitwebprocess", false},   {"WebKit", false},
      {"msedgewebview2.exe", false}, {"", false},
  };
  for (const auto& [name, kept] : cases) EXPECT_EQ(is_webkit_process_name(name), kept) << name;
}

}  // namespace
}  // namespace skydrift
