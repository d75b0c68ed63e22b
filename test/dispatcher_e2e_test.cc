// Requests that no handler serves: logged, re-encoded and decorated.
#include <gtest/gtest.h>

#include "test_host.h"

namespace qx::testing {
namespace {

// Holds what re-encoding changes, namely line breaks and indentation between elements and a
// self-closed tag, and what it must keep: Cyrillic text and an escaped ampersand.
const char kDoc[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<doc lang=\"ru\">\n  <metadata name=\"x\" type=\"list\"><toolbar/></metadata>\n"
    "  <msg>Привет &amp; пока</msg>\n</doc>\n";

// The same document on one line: blank text between elements is gone and toolbar has a separate
// end tag, while the spaces inside the msg text stay.
const char kReencoded[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><doc lang=\"ru\"><metadata name=\"x\" "
    "type=\"list\"><toolbar></toolbar></metadata><msg>Привет &amp; пока</msg></doc>";

Request Req(std::vector<std::pair<std::string, std::string>> env) {
  return {.env = std::move(env), .stdin_doc = kDoc};
}

TEST(DefaultPath, ReencodesWithoutLoggingWhenNoFunctionIsNamed) {
  TestHost host;
  const Outcome o = host.Run(Req({{"AUTH_LEVEL", "30"}}));
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, kReencoded);
  EXPECT_EQ(host.LogLines(), std::vector<std::string>{});
  EXPECT_EQ(host.Calls().size(), 0u);
}

// The cases include one action both with a level and without, and a level that is not a number;
// each must give the plain re-encoding and make no calls.
TEST(DefaultPath, RefusedOrUnknownFunctionsGetTheDocumentReencoded) {
  struct Case {
    const char* action;
    const char* level;  // nullptr: absent
  } cases[] = {
      {"user.edit", "16"}, {"user.edit", nullptr}, {"site.edit", "9"},
      {"srvparam", "abc"}, {"webdomain", "30"},    {"preset.edit", "16"},
  };
  for (const Case& c : cases) {
    TestHost host;
    Request req = Req({{"ACTION_NAME", c.action}});
    // Added only when present, so that the nullptr case tests a missing variable rather than an
    // empty one.
    if (c.level) req.env.emplace_back("AUTH_LEVEL", c.level);
    const Outcome o = host.Run(req);
    EXPECT_EQ(o.out, kReencoded) << c.action;
    EXPECT_EQ(host.Calls().size(), 0u) << c.action;
  }
}

// Comparing from the first byte pins the slist as the first child of doc; finding its end tag
// right before metadata shows that the original content follows it directly.
TEST(DefaultPath, RefusedListsGetTheirInsertAfterDoc) {
  TestHost host;
  Outcome o = host.Run(Req({{"ACTION_NAME", "showstatqx"}, {"AUTH_LEVEL", "16"}}));
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><doc lang=\"ru\"><slist name=\"period\">"
                           "<val msg=\"yes\" key=\"today\">текущий день</val>";
  EXPECT_EQ(o.out.substr(0, head.size()), head);
  EXPECT_NE(o.out.find("<val msg=\"yes\" key=\"nodate\">за все время</val></slist><metadata"),
            std::string::npos);

  o = host.Run(Req({{"ACTION_NAME", "showactiveqx"}, {"AUTH_LEVEL", "9"}}));
  EXPECT_NE(o.out.find("<doc lang=\"ru\"><toolbar><toolbtn func=\"showactiveqx\""), std::string::npos);
  EXPECT_NE(o.out.find("</toolbtn><!-- <toolbtn func=\"journal.stat\""), std::string::npos);
}

// The end tag doc meets the open element a, so the document is malformed. The tags still come out,
// without the blank text between them, and stderr gets the Russian text of kEncodingFailed with a
// line break.
TEST(DefaultPath, UnreadableDocumentComesBackAsItWas) {
  TestHost host;
  const Outcome o = host.Run({.env = {{"ACTION_NAME", "x"}}, .stdin_doc = "<doc>\n  <a>\n</doc>"});
  EXPECT_EQ(o.out, "<doc><a></doc>");
  EXPECT_EQ(o.err, "Ошибка при кодировании XML\n");
}

// Both runs share one host, so their lines gather in one log in order. The second request posts
// and adds PARAM_sok and PARAM_elid, and the flags sok, get and new all flip. WithoutTime makes
// the time field comparable.
TEST(Dispatcher, LogsTheActionLine) {
  TestHost host;
  host.Run(Req({{"ACTION_NAME", "user.edit"}, {"REQUEST_METHOD", "GET"}}));
  host.Run(Req({{"ACTION_NAME", "preset.edit"}, {"PARAM_sok", "ok"}, {"REQUEST_METHOD", "POST"},
                {"PARAM_elid", "p1"}}));
  const auto lines = host.LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(WithoutTime(lines[0]),
            "{\"level\":\"INFO\",\"time\":\"T\",\"msg\":\"ACTION\",\"name\":\"user.edit\","
            "\"sok\":false,\"get\":true,\"new\":true}");
  EXPECT_EQ(WithoutTime(lines[1]),
            "{\"level\":\"INFO\",\"time\":\"T\",\"msg\":\"ACTION\",\"name\":\"preset.edit\","
            "\"sok\":true,\"get\":false,\"new\":false}");
}

}  // namespace
}  // namespace qx::testing
