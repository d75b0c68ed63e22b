// The server settings form (srvparam) served end to end against fake
// tools: the default limits and isolation mode written into the panel's
// form, what a save runs, and the error documents.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/env_map.h"
#include "forms/server_defaults.h"
#include "test_host.h"

namespace qx::testing {
namespace {

using Calls = std::vector<std::vector<std::string>>;
using Params = std::vector<std::pair<std::string, std::string>>;

/// The defaults: CPU 250 %, 1024 MiB memory, swap off, 5 processes; and a
/// user that the form does not look at.
const char kListing[] =
    R"({"err":"","data":[)"
    R"({"Id":0,"Cpu":250,"Pmem":1073741824,"Smem":1,"Nproc":5,"Uname":"default"},)"
    R"({"Id":1001,"Cpu":50,"Pmem":-1,"Smem":-1,"Nproc":-1,"Uname":"web1"}]})";

const std::vector<std::string> kShowMode = {"zbrctl", "--show-mode"};
const std::vector<std::string> kListUsers = {"qxctl", "list-user", "--json", "--raw"};
/// What every request asks before it reads the document.
const Calls kQueries = {kShowMode, kListUsers};
// The toggle names no target state, so a needless run would turn the mode the wrong way; the tests
// therefore pin when it runs, not only how it is called.
const std::vector<std::string> kToggle = {"zbrctl", "--toggle-mode"};

/// The selection lists (without "Default") and texts for the defaults of
/// kListing, then the types of those defaults.
const std::string kListsTextsTypes =
    ListsAndTexts({{"qxcpu", 250}, {"qxmem", 1024}, {"qxswap", 1}, {"qxproc", 5}}, true) +
    Types({{"qxcpu", "Custom"}, {"qxmem", "Custom"}, {"qxswap", "Off"}, {"qxproc", "Custom"}});

/// Sets up `host` with kListing and the default isolation mode `mode`.
void Prepare(TestHost& host, const std::string& mode) {
  // The answers are canned: a toggle does not change what --show-mode prints for later requests on
  // the same host.
  host.Answer("zbrctl", {"--show-mode"}, mode + "\n");
  host.Answer("zbrctl", {"--toggle-mode"}, "Default isolation: toggled\n");
  host.Answer("qxctl", {"list-user"}, kListing);
}

/// A srvparam request by root with `params`, for the document `doc`.
Outcome Serve(const TestHost& host, const Params& params, const std::string& doc) {
  // The calls are recorded in a file under the host's root. Removing it makes host.Calls() hold
  // this request's calls only, even where a test sends several to one host; a missing file is no
  // error for remove.
  std::filesystem::remove(host.Root() + "/calls");
  Request req;
  req.env = {{"ACTION_NAME", "srvparam"}, {"AUTH_USER", "root"}, {"AUTH_LEVEL", "31"}};
  req.env.insert(req.env.end(), params.begin(), params.end());
  req.stdin_doc = doc;
  return host.Run(req);
}

// The request names web1, but the expected calls hold no question about that user: this form works
// on the server defaults whatever elid it gets.
TEST(ServerDefaultsFormTest, GetOfThePanelFormMatchesTheGolden) {
  TestHost host;
  Prepare(host, "Enabled by default");
  const Outcome o = Serve(host, {{"REQUEST_METHOD", "GET"}, {"PARAM_elid", "web1"}},
                          Fixture("srvparam_form.xml"));
  EXPECT_EQ(o.status, 0);
  ExpectGoldenDocument(o.out, "srvparam_get.golden.xml");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(host.Calls(), kQueries);
  EXPECT_EQ(host.LogLines().size(), 1u);  // the ACTION entry alone
}

// An empty doc has no place for the page or the captions, so the answer is the values block alone
// and can be compared as a whole. That also pins its order: lists and texts, types, switch,
// sliders.
TEST(ServerDefaultsFormTest, ValuesBlock) {
  TestHost host;
  Prepare(host, "disabled by default");
  struct Case {
    const char* what;
    Params params;
    // Only the sliders differ between cases. The stored limits give 250, 1073741824 / 1048576 =
    // 1024 and 5 as they are, while the swap limit of 1 (off) is shown as 2000. Submitted values
    // count on a POST: abc leaves memory at 1024, +9 is read as 9 and raised to 10, and a process
    // value of 0 or -3 becomes 10 while 1 stays 1.
    std::string sliders;
  } cases[] = {
      {"GET ignores submitted values; small defaults are shown raised",
       {{"REQUEST_METHOD", "GET"}, {"PARAM_qxcpu", "50"}, {"PARAM_qxproc", "70"}},
       Sliders({{"qxcpu", 250}, {"qxmem", 1024}, {"qxswap", 2000}, {"qxproc", 5}})},
      {"a refresh takes decimal values and shows those below 10 as 10",
       {{"REQUEST_METHOD", "POST"}, {"PARAM_qxcpu", "5"}, {"PARAM_qxmem", "abc"},
        {"PARAM_qxswap", "+9"}, {"PARAM_qxproc", "0"}},
       Sliders({{"qxcpu", 10}, {"qxmem", 1024}, {"qxswap", 10}, {"qxproc", 10}})},
      {"the process slider shows 1 to 9 as they are",
       {{"REQUEST_METHOD", "POST"}, {"PARAM_qxcpu", "10"}, {"PARAM_qxmem", "-1"},
        {"PARAM_qxswap", "2500"}, {"PARAM_qxproc", "1"}},
       Sliders({{"qxcpu", 10}, {"qxmem", 10}, {"qxswap", 2500}, {"qxproc", 1}})},
      {"below 1 the process slider shows 10",
       {{"REQUEST_METHOD", "POST"}, {"PARAM_qxproc", "-3"}},
       Sliders({{"qxcpu", 250}, {"qxmem", 1024}, {"qxswap", 2000}, {"qxproc", 10}})},
  };
  for (const Case& c : cases) {
    const Outcome o = Serve(host, c.params, "<doc></doc>");
    // The types are expected on a refresh as well as on a GET, unlike in the user form, where a
    // plain refresh leaves them out. The switch is off throughout, since the mode is disabled and
    // no case submits PARAM_qxfs.
    EXPECT_EQ(o.out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><doc>" + kListsTextsTypes +
                         El("qxfs", "off") + c.sliders + "</doc>")
        << c.what;
    EXPECT_EQ(host.Calls(), kQueries) << c.what;
  }
}

TEST(ServerDefaultsFormTest, PlacesOfTheInserts) {
  TestHost host;
  Prepare(host, "enabled by default");
  // These opening tags carry the tervalion mark, so counting them leaves the panel's own elements
  // out: in the last case an unmarked page qxlimits stays, yet pages is 1 and not 2.
  const std::string page = "<page tervalion=\"yes\" name=\"qxlimits\">";
  const std::string caption = "<msg tervalion=\"yes\" name=\"qxfs\">";
  const std::string values = "<qxfs tervalion=\"yes\">";
  const std::string form =
      "<doc><metadata><form><page name=\"main\"></page><page name=\"logs\"></page></form>"
      "</metadata><messages><msg name=\"title\">Настройки сервера</msg></messages></doc>";
  // Each place is filled on its own: without a page logs the captions and values are still
  // written, and with form as the root the page and captions are, while the values need a doc to
  // go into.
  struct Case {
    const char* what;
    const char* method;
    std::string doc;
    int pages, captions, values;
    std::vector<std::string> found;  // each in the answer
  } cases[] = {
      {"GET: all three places", "GET", form, 1, 1, 1,
       {"<page name=\"main\"></page><page tervalion=\"yes\" name=\"qxlimits\">",
        "</slider></field></page><page name=\"logs\">",
        "Настройки сервера</msg><msg tervalion=\"yes\" name=\"qxfs\">",
        "(глобальные значения по умолчанию)</msg>", Captions(true) + "</messages><slist",
        "</" + std::string(kLimits.back().name) + "></doc>"}},
      {"a refresh gets no page", "POST", form, 0, 1, 1, {}},
      {"no page logs", "GET",
       "<doc><form><page name=\"access\"></page></form><messages></messages></doc>", 0, 1, 1, {}},
      {"no messages", "GET", "<doc><form><page name=\"logs\"></page></form></doc>", 1, 0, 1, {}},
      {"no doc", "GET", "<form><page name=\"logs\"></page><messages></messages></form>", 1, 1, 0,
       {}},
      {"marked elements are dropped, an unmarked page qxlimits stays", "GET",
       "<doc><form><page name=\"qxlimits\"></page><page name=\"logs\"></page></form><messages>"
       "<msg tervalion=\"yes\" name=\"qxfs\">old</msg></messages>"
       "<qxfs tervalion=\"yes\">old</qxfs></doc>",
       1, 1, 1, {"<form><page name=\"qxlimits\"></page><page tervalion"}},
  };
  for (const Case& c : cases) {
    const Outcome o = Serve(host, {{"REQUEST_METHOD", c.method}}, c.doc);
    EXPECT_EQ(Count(o.out, page), c.pages) << c.what;
    EXPECT_EQ(Count(o.out, caption), c.captions) << c.what;
    EXPECT_EQ(Count(o.out, values), c.values) << c.what;
    for (const std::string& f : c.found) {
      EXPECT_NE(o.out.find(f), std::string::npos) << c.what << ": " << f;
    }
    EXPECT_EQ(o.out.find("old"), std::string::npos) << c.what;
  }
}

TEST(ServerDefaultsFormTest, SaveTogglesAtMostOnceAndWritesTheDefaults) {
  // Both an elid and a name are sent, and the expected write still goes to --qxid=0, the Id of the
  // entry default in kListing.
  Params custom = {{"REQUEST_METHOD", "POST"}, {"PARAM_elid", "web1"}, {"PARAM_name", "web2"}};
  for (const auto& p : LimitParams(Merged(EveryLimit("Custom"), {{"qxswap", "Off"}}), "type"))
    custom.push_back(p);
  for (const auto& p : LimitParams(SampleValues(), "")) custom.push_back(p);
  // Swap off is written as --smem=1, the same value that the listing uses for it. --force-save is
  // expected here, where every limit is submitted, but not in the next test, which submits none.
  const std::vector<std::string> write = QxctlWriteCall(
      "set", "--qxid=0", Merged(SampleCustomArgs(), {{"qxswap", "--smem=1"}}), "--force-save");
  struct Case {
    const char* what;
    std::string mode;
    Params params;
    // The whole record, queries included, so the order is checked too: the toggle runs after the
    // queries and before the limits are written. It is expected where a save submits a switch that
    // differs from the mode, such as off while the mode is enabled.
    Calls calls;
  } cases[] = {
      {"on and kept", "enabled by default", {{"PARAM_sok", "ok"}, {"PARAM_qxfs", "on"}},
       {kShowMode, kListUsers, write}},
      {"on and turned off", "enabled by default", {{"PARAM_sok", "ok"}, {"PARAM_qxfs", "off"}},
       {kShowMode, kListUsers, kToggle, write}},
      {"off and turned on", "disabled by default", {{"PARAM_sok", "ok"}, {"PARAM_qxfs", "on"}},
       {kShowMode, kListUsers, kToggle, write}},
      {"off and kept", "disabled by default", {{"PARAM_sok", "ok"}, {"PARAM_qxfs", "off"}},
       {kShowMode, kListUsers, write}},
      {"no switch submitted", "disabled by default", {{"PARAM_sok", "ok"}},
       {kShowMode, kListUsers, write}},
      {"not a save", "enabled by default", {{"PARAM_sok", "yes"}, {"PARAM_qxfs", "off"}},
       kQueries},
  };
  for (const Case& c : cases) {
    TestHost host;
    Prepare(host, c.mode);
    Params params = custom;
    params.insert(params.end(), c.params.begin(), c.params.end());
    const Outcome o = Serve(host, params, Fixture("srvparam_form.xml"));
    EXPECT_EQ(o.out.find("<error"), std::string::npos) << c.what;
    EXPECT_NE(o.out.find("<qxfs tervalion=\"yes\">"), std::string::npos) << c.what;
    EXPECT_EQ(host.Calls(), c.calls) << c.what;
  }
}

TEST(ServerDefaultsFormTest, AModeThatCannotBeReadIsNeverToggledAndAFailedToggleIsTold) {
  // No limit is submitted in this test, so the write carries no limit arguments, yet it is
  // expected in every case: trouble with the mode does not hold back the limits.
  const std::vector<std::string> write = QxctlWriteCall("set", "--qxid=0", {}, "");
  struct Case {
    const char* what;
    int mode_exit, toggle_exit;
    Params params;
    Calls calls;  // after the queries
    // Empty when nobody is to be told. That is so when no switch was submitted: the failed query
    // stops nothing that was asked for, though it is still logged.
    std::string notice;
  } cases[] = {
      {"mode unknown, switch on", 1, 0, {{"PARAM_qxfs", "on"}}, {write},
       "Режим изоляции Zembra по умолчанию не изменён: не удалось узнать текущий режим "
       "(zbrctl --show-mode: exit status 1)"},
      {"mode unknown, switch off", -9, 0, {{"PARAM_qxfs", "off"}}, {write},
       "Режим изоляции Zembra по умолчанию не изменён: не удалось узнать текущий режим "
       "(zbrctl --show-mode: signal: Killed)"},
      {"mode unknown, no switch submitted", 1, 0, {}, {write}, ""},
      {"the toggle fails", 0, 3, {{"PARAM_qxfs", "off"}}, {kToggle, write},
       "Режим изоляции Zembra по умолчанию не изменён (zbrctl --toggle-mode: exit status 3)"},
  };
  for (const Case& c : cases) {
    TestHost host;
    // The text reads as enabled even when the exit code is not 0. The code decides: otherwise a
    // switch submitted as off would lead to a toggle.
    host.Answer("zbrctl", {"--show-mode"}, "enabled by default\n", c.mode_exit);
    host.Answer("zbrctl", {"--toggle-mode"}, "", c.toggle_exit);
    host.Answer("qxctl", {"list-user"}, kListing);
    Params params = {{"REQUEST_METHOD", "POST"}, {"PARAM_sok", "ok"}};
    params.insert(params.end(), c.params.begin(), c.params.end());
    const Outcome o = Serve(host, params, Fixture("srvparam_form.xml"));
    EXPECT_EQ(o.out.find("<error"), std::string::npos) << c.what;
    Calls want = kQueries;
    want.insert(want.end(), c.calls.begin(), c.calls.end());
    if (!c.notice.empty()) want.push_back(Notice("root", c.notice));
    EXPECT_EQ(host.Calls(), want) << c.what;
    int errors = 0;
    for (const std::string& line : host.LogLines()) {
      errors += line.find(R"("level":"ERROR")") != std::string::npos;
    }
    EXPECT_EQ(errors, 1) << c.what;  // the failed query or toggle
  }
}

TEST(ServerDefaultsFormTest, ErrorDocumentsSaveNothing) {
  // With the mode enabled, these values would lead to a toggle and a write if the save went on, so
  // a call list without either shows that it stopped.
  const Params save = {{"REQUEST_METHOD", "POST"}, {"PARAM_sok", "ok"}, {"PARAM_qxfs", "off"},
                       {"PARAM_qxcputype", "Unlimited"}};
  struct Case {
    const char* what;
    int listing_status;
    std::string doc;
    std::string text;
    Calls calls;
  } cases[] = {
      {"truncated document", 0, "<doc><form><page name=\"logs\">", "Error decoding XML",
       {kShowMode, kListUsers}},
      {"malformed document", 0, "<doc><messages></doc>", "Error decoding XML",
       {kShowMode, kListUsers}},
      {"unreadable listing", 1, "<doc></doc>", "QX user info get error", {kShowMode, kListUsers}},
  };
  for (const Case& c : cases) {
    TestHost host;
    host.Answer("zbrctl", {"--show-mode"}, "enabled by default\n");
    // The listing's text is the valid one in every case; the exit status of 1 alone makes it
    // unreadable.
    host.Answer("qxctl", {"list-user"}, kListing, c.listing_status);
    Calls calls = c.calls;
    calls.push_back(Notice("root", c.text));
    const Outcome o = Serve(host, save, c.doc);
    EXPECT_EQ(o.status, 0) << c.what;
    EXPECT_EQ(o.out, ErrorAnswer(c.text)) << c.what;
    EXPECT_EQ(host.Calls(), calls) << c.what;
  }
}

/// Runs ServerDefaultsForm in this process, in debug mode, against a test host.
class ServerDefaultsFormDebugTest : public InProcessTest {
 protected:
  ServerDefaultsFormDebugTest() : InProcessTest(/*debug=*/true) {}
};

TEST_F(ServerDefaultsFormDebugTest, PrintsTheToggleAndItsOutput) {
  host_.Answer("zbrctl", {"--show-mode"}, "enabled by default\n");
  // Line ends are printed as spaces and the last one is dropped: the empty line between the two
  // texts becomes the two spaces in the expected output.
  host_.Answer("zbrctl", {"--toggle-mode"}, "isolation\n\ndisabled by default\n");
  host_.Answer("qxctl", {"list-user"}, kListing);
  struct Case {
    const char* qxfs;
    std::string printed;
  } cases[] = {
      {"off", "CHANGE Zembra\n[isolation  disabled by default]\n"},
      {"on", ""},
  };
  for (const Case& c : cases) {
    // A new map for each case, because the form writes PARAM_elid into it, as the last check
    // shows.
    EnvMap env;
    env.Set("REQUEST_METHOD", "POST");
    env.Set("PARAM_sok", "ok");
    env.Set("PARAM_qxfs", c.qxfs);
    ::testing::internal::CaptureStdout();
    ServerDefaultsForm("<doc></doc>", env);
    // This ends the capture, which gtest allows one of at a time, so it has to come before the
    // next case starts its own.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed) << c.qxfs;
    EXPECT_EQ(env.Val("PARAM_elid"), "default");
  }
}

}  // namespace
}  // namespace qx::testing
