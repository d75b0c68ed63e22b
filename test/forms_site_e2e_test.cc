// Saving a site (site.edit) and deleting a user (user.ondelete) served end
// to end against fake tools: whose isolated file system is remounted, the
// document handed back, the limits record removed, and the error
// documents.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/env_map.h"
#include "forms/site_edit.h"
#include "xmlpipe/tag_space.h"
#include "test_host.h"

namespace qx::testing {
namespace {

using Calls = std::vector<std::vector<std::string>>;
using Params = std::vector<std::pair<std::string, std::string>>;

// Expected calls are written as the program name followed by its arguments. Tests compare them
// with the recorded list whole and in order, so an extra, missing or reordered run fails just as a
// wrong argument does.
const std::vector<std::string> kShowMode = {"zbrctl", "--show-mode"};
const std::vector<std::string> kListUsers = {"qxctl", "list-user", "--json", "--raw"};
const std::vector<std::string> kWebdomains = {"mgrctl", "-m", "ispmgr", "webdomain"};

/// What the owner's record takes: the isolation queries and the listing.
Calls Record(const std::string& owner) {
  // The order is part of the expectation: default mode, then the owner's own status, then the
  // limits listing. Swapping two of these here, or in the code under test, breaks the save tests
  // that compare against it.
  return {kShowMode, {"zbrctl", "--show-user-status", owner}, kListUsers};
}
std::vector<std::string> Remount(const std::string& owner) {
  return {"zbrctl", "--remount", owner};
}

/// The panel's form of test/fixtures handed back as it came: printed with
/// only the white space between tags removed, its final newline kept.
std::string Unchanged() { return RemoveSpaceBetweenTags(Fixture("site_edit_form.xml")); }

/// A host with isolation on by default, on for web1 and off for web2; a
/// web-domain list of three sites.
class SiteFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.Answer("zbrctl", {"--show-mode"}, "Enabled by default\n");
    // There is deliberately no status answer for web3, which makes it the owner that falls back to
    // the default mode.
    host_.Answer("zbrctl", {"--show-user-status", "web1"}, "enabled\n");
    host_.Answer("zbrctl", {"--show-user-status", "web2"}, "disabled\n");
    // Registered without an owner, this answer serves the remount of whichever user a test names.
    host_.Answer("zbrctl", {"--remount"}, "remounted\n");
    host_.Answer("qxctl", {"list-user"},
                 R"({"err":"","data":[{"Id":0,"Cpu":100,"Pmem":0,"Smem":0,"Nproc":0,)"
                 R"("Uname":"default"}]})");
    // The lines differ on purpose. The owner comes before or after the name, example.com is listed
    // twice with different owners so that the first match (web3) can be told from the second
    // (web1), and blog.example.org has a docroot under web2 but no owner field.
    host_.Answer("mgrctl", {"-m", "ispmgr", "webdomain"},
                 "name=shop.example.net owner=web2 docroot=/var/www/web2/data/www/shop\n"
                 "owner=web3 name=example.com docroot=/var/www/web3/data/www/example.com\n"
                 "name=example.com owner=web1\n"
                 "name=blog.example.org docroot=/var/www/web2/data/www/blog\n");
  }

  /// A site.edit request at access level `level` by `user`, with `params`.
  Outcome Run(const std::string& user, const std::string& level, const Params& params,
              const std::string& doc) {
    // The call record lives in a file under the host's root and would otherwise pile up over a
    // loop of cases. Removing it first makes host_.Calls() show this run alone.
    std::filesystem::remove(host_.Root() + "/calls");
    Request req;
    req.env = {{"ACTION_NAME", "site.edit"}, {"AUTH_USER", user}, {"AUTH_LEVEL", level}};
    req.env.insert(req.env.end(), params.begin(), params.end());
    req.stdin_doc = doc;
    return host_.Run(req);
  }

  // GoogleTest builds a new fixture for every test, so changed answers do not leak between tests.
  // Within one test the host is shared by all its runs.
  TestHost host_;
};

TEST_F(SiteFormTest, OpeningOrRefreshingRunsNothing) {
  // The document comes back as it came, not re-encoded: its declaration,
  // document type, comment, CDATA section, quotes and empty-element tags
  // stay.
  const std::string doc = Fixture("site_edit_form.xml");
  // None of these counts as a save. The first is a GET, the second posts a field refresh without
  // PARAM_sok, and the last two carry "OK" and "ok ", which shows that the value must equal "ok"
  // exactly, with case and blanks significant.
  const Params cases[] = {
      {{"REQUEST_METHOD", "GET"}, {"PARAM_elid", "example.com"}},
      {{"REQUEST_METHOD", "POST"}, {"PARAM_site_owner", "web1"}, {"PARAM_sv_field", "site_owner"}},
      {{"REQUEST_METHOD", "POST"}, {"PARAM_sok", "OK"}, {"PARAM_site_owner", "web1"}},
      {{"REQUEST_METHOD", "POST"}, {"PARAM_sok", "ok "}, {"PARAM_site_owner", "web1"}},
  };
  for (const Params& params : cases) {
    const Outcome o = Run("root", "30", params, doc);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, Unchanged()) << params.back().second;
    EXPECT_EQ(host_.Calls(), Calls{}) << params.back().second;
  }
}

TEST_F(SiteFormTest, SaveRemountsTheOwnerWhenIsolated) {
  // Levels 29, 30 and 31 act as administrators here and 16 as an ordinary user. An administrator's
  // PARAM_site_owner wins over the listing, and an empty one counts as not given, while for the
  // ordinary user AUTH_USER decides whatever the form says.
  struct Case {
    const char* what;
    std::string user, level;
    Params params;
    bool listing;       // the web-domain list is read
    std::string owner;  // whose record is read
    bool remount;
  } cases[] = {
      {"administrator naming the owner: no listing", "root", "30",
       {{"PARAM_site_owner", "web1"}, {"PARAM_site_name", "shop.example.net"}}, false, "web1",
       true},
      {"administrator without owner: the owner in the site's line", "admin", "29",
       {{"PARAM_site_name", "shop.example.net"}}, true, "web2", false},
      {"the first line of the site, its owner before its name", "root", "31",
       {{"PARAM_site_name", "example.com"}, {"PARAM_site_owner", ""}}, true, "web3", true},
      {"an ordinary user owns what it saves", "web1", "16",
       {{"PARAM_site_name", "shop.example.net"}}, false, "web1", true},
      // An ordinary user cannot have another user remounted.
      {"an ordinary user naming another owner", "web1", "16",
       {{"PARAM_site_owner", "web2"}, {"PARAM_site_name", "shop.example.net"}}, false, "web1",
       true},
  };
  for (const Case& c : cases) {
    Params params = {{"REQUEST_METHOD", "POST"}, {"PARAM_sok", "ok"}};
    params.insert(params.end(), c.params.begin(), c.params.end());
    const Outcome o = Run(c.user, c.level, params, Fixture("site_edit_form.xml"));
    EXPECT_EQ(o.out, Unchanged()) << c.what;
    // Builds the expected sequence in running order: the site lookup if needed, the owner's
    // record, then the remount. For admin saving shop.example.net this gives webdomain,
    // --show-mode, --show-user-status web2 and list-user, with no remount because web2 is
    // disabled.
    Calls want;
    if (c.listing) want.push_back(kWebdomains);
    for (auto& call : Record(c.owner)) want.push_back(call);
    if (c.remount) want.push_back(Remount(c.owner));
    EXPECT_EQ(host_.Calls(), want) << c.what;
  }
}

TEST_F(SiteFormTest, OnlyAnIsolatedOwnerIsRemountedAndNeverOnAGuess) {
  // Drops the answers SetUp gave for zbrctl, so that the failing answer for web5 can be registered
  // ahead of the general --remount one.
  std::filesystem::remove_all(host_.Root() + "/fake/zbrctl");
  host_.Answer("zbrctl", {"--show-mode"}, "Enabled by default\n");
  host_.Answer("zbrctl", {"--show-user-status", "web1"}, "enabled\n");
  host_.Answer("zbrctl", {"--show-user-status", "web2"}, "disabled\n");
  // A status query that fails is not the same as a missing status. Both web3 and web4 run under a
  // default of enabled, yet web3 is remounted and web4 is not, because its state could not be
  // learned.
  host_.Answer("zbrctl", {"--show-user-status", "web4"}, "", 1);
  host_.Answer("zbrctl", {"--show-user-status", "web5"}, "enabled\n");
  host_.Answer("zbrctl", {"--remount", "web5"}, "", 2);
  host_.Answer("zbrctl", {"--remount"}, "remounted\n");
  struct Case {
    const char* owner;
    bool remount;
    // Empty means that no notice is expected. A failed remount still leaves the returned document
    // unchanged, so the notice is how the acting user hears of it.
    std::string notice;  // to the acting user
  } cases[] = {
      {"web1", true, ""},   // enabled
      {"web2", false, ""},  // disabled
      {"web3", true, ""},   // no status of its own: isolation on by default
      {"web4", false,
       "Файловая система web4 не перемонтирована: не удалось узнать, включена ли изоляция "
       "(zbrctl --show-user-status web4: exit status 1)"},
      {"web5", true,
       "Не удалось перемонтировать файловую систему web5 (zbrctl --remount web5: exit status 2)"},
  };
  for (const Case& c : cases) {
    const Outcome o = Run("root", "30",
                          {{"REQUEST_METHOD", "POST"}, {"PARAM_sok", "ok"},
                           {"PARAM_site_owner", c.owner}},
                          Fixture("site_edit_form.xml"));
    EXPECT_EQ(o.out, Unchanged()) << c.owner;
    Calls want = Record(c.owner);
    if (c.remount) want.push_back(Remount(c.owner));
    // The notice shows up in the call record as well, and comes last, after any remount attempt.
    if (!c.notice.empty()) want.push_back(Notice("root", c.notice));
    EXPECT_EQ(host_.Calls(), want) << c.owner;
  }
}

TEST_F(SiteFormTest, ErrorDocumentsRemountNobody) {
  struct Case {
    const char* what;
    std::string user, level;
    Params params;
    // Exit status of the fake list-user run. It matters in the last case alone, since the others
    // stop before the limits are read.
    int listing_status;
    std::string text;
    // In the last case all three record queries run and web1 is isolated, but the failed listing
    // still prevents the remount.
    Calls calls;  // before the notice
  } cases[] = {
      {"no site name to look up", "root", "30", {{"PARAM_site_name", ""}}, 0, "site name empty", {}},
      {"a site that is not listed", "root", "30", {{"PARAM_site_name", "other.example.com"}}, 0,
       "site owner not found", {kWebdomains}},
      {"the site's line names no owner", "root", "30", {{"PARAM_site_name", "blog.example.org"}},
       0, "site owner not found", {kWebdomains}},
      {"an ordinary user without a name", "", "16",
       {{"PARAM_site_owner", "web1"}, {"PARAM_site_name", "example.com"}}, 0,
       "site owner not found", {}},
      {"unreadable limits listing", "root", "30", {{"PARAM_site_owner", "web1"}}, 1,
       "QX user info get error", Record("web1")},
  };
  for (const Case& c : cases) {
    // Replaces the listing from SetUp, so that this case's exit status takes effect.
    std::filesystem::remove_all(host_.Root() + "/fake/qxctl");
    host_.Answer("qxctl", {"list-user"}, R"({"data":[]})", c.listing_status);
    Params params = {{"REQUEST_METHOD", "POST"}, {"PARAM_sok", "ok"}};
    params.insert(params.end(), c.params.begin(), c.params.end());
    const Outcome o = Run(c.user, c.level, params, Fixture("site_edit_form.xml"));
    // The failure is reported inside the returned document, and the process itself still exits
    // with 0.
    EXPECT_EQ(o.status, 0) << c.what;
    EXPECT_EQ(o.out, ErrorAnswer(c.text)) << c.what;
    Calls want = c.calls;
    // With an empty AUTH_USER the notice is addressed to root instead.
    want.push_back(Notice(c.user.empty() ? "root" : c.user, c.text));
    EXPECT_EQ(host_.Calls(), want) << c.what;
  }
}

TEST_F(SiteFormTest, AFailingOrMissingMgrctlFindsNoOwner) {
  const Params save = {{"REQUEST_METHOD", "POST"}, {"PARAM_sok", "ok"},
                       {"PARAM_site_name", "example.com"}};
  std::filesystem::remove_all(host_.Root() + "/fake/mgrctl");
  // The output holds a perfectly good line for example.com, but the exit status is 2. The expected
  // error shows that output of a failed run is not used to find the owner.
  host_.Answer("mgrctl", {"-m", "ispmgr", "webdomain"}, "name=example.com owner=web1\n", 2);
  Outcome o = Run("root", "30", save, "<doc></doc>");
  EXPECT_EQ(o.out, ErrorAnswer("site owner not found"));
  EXPECT_EQ(host_.Calls(), (Calls{kWebdomains, Notice("root", "site owner not found")}));

  // With the tool itself gone, no call is recorded at all, not even the notice, while the error
  // document is still returned.
  std::filesystem::remove(host_.Path("/usr/local/mgr5/sbin/mgrctl"));
  o = Run("root", "30", save, "<doc></doc>");
  EXPECT_EQ(o.out, ErrorAnswer("site owner not found"));
  EXPECT_EQ(host_.Calls(), Calls{});
}

TEST_F(SiteFormTest, TheDocumentIsNotReadEvenWhenBroken) {
  // The site was saved by the panel whatever its answer looks like: the
  // owner is remounted and the answer handed back as it came.
  const std::string broken = "<doc><metadata name=\"site.edit\"><form>";
  // The owner is named in the form, so no site listing is expected either.
  const Outcome o = Run("root", "30",
                        {{"REQUEST_METHOD", "POST"}, {"PARAM_sok", "ok"},
                         {"PARAM_site_owner", "web1"}},
                        broken);
  EXPECT_EQ(o.out, broken);
  Calls want = Record("web1");
  want.push_back(Remount("web1"));
  EXPECT_EQ(host_.Calls(), want);
}

TEST_F(SiteFormTest, AnOwnerThatLooksLikeAnOptionIsNeverPassedToZbrctl) {
  // The refused argument leaves the status unknown, so this ends like a failed status query: a
  // notice and no remount. The two calls that do not carry the owner still run.
  const Outcome o = Run("root", "30",
                        {{"REQUEST_METHOD", "POST"}, {"PARAM_sok", "ok"},
                         {"PARAM_site_owner", "--toggle-mode"}},
                        "<doc></doc>");
  EXPECT_EQ(o.out, "<doc></doc>");
  // Neither the status query nor the remount runs; without the status
  // nothing is remounted on a guess, and the operator is told.
  EXPECT_EQ(host_.Calls(),
            (Calls{kShowMode, kListUsers,
                   Notice("root", "Файловая система --toggle-mode не перемонтирована: не удалось "
                                  "узнать, включена ли изоляция (zbrctl --show-user-status "
                                  "--toggle-mode: not started: refused argument --toggle-mode)")}));
}

TEST_F(SiteFormTest, AccessLevel9IsNotAdmitted) {
  const Outcome o = Run("web1", "9", {{"REQUEST_METHOD", "POST"}, {"PARAM_sok", "ok"}},
                        "<doc><ok/></doc>");
  // A request that is not admitted gets its document back re-encoded, with a declaration added and
  // the empty tag written out as a pair, unlike a form that is merely opened or refreshed.
  EXPECT_EQ(o.out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><doc><ok></ok></doc>");
  EXPECT_EQ(host_.Calls(), Calls{});
}

/// A user.ondelete event at access level `level` with `params`.
Outcome DeleteEvent(const TestHost& host, const std::string& level, const Params& params,
                    const std::string& doc) {
  // Unlike the fixture's Run, this does not clear the call record, so callers use a fresh host for
  // each event.
  Request req;
  req.env = {{"ACTION_NAME", "user.ondelete"}, {"AUTH_USER", "root"}, {"AUTH_LEVEL", level}};
  req.env.insert(req.env.end(), params.begin(), params.end());
  req.stdin_doc = doc;
  return host.Run(req);
}

TEST(UserRemovalTest, RemovesTheRecordAndReturnsTheDocumentReEncoded) {
  struct Case {
    const char* what;
    Params params;
    int status;  // of qxctl; negative: killed by that signal
    std::string arg;
    // Empty when no failure entry is expected. An exit status of 1 is logged as INFO without a
    // notice, whereas death by signal 9 is logged as ERROR and also sent to the acting user.
    std::string level;   // of the log entry of a failed run
    std::string notice;  // to the acting user
  } cases[] = {
      {"web1", {{"PARAM_user", "web1"}}, 0, "--username=web1", "", ""},
      {"no user", {}, 0, "--username=", "", ""},
      // Exits non-zero: the user may never have had a record.
      {"qxctl fails", {{"PARAM_user", "web1"}}, 1, "--username=web1", "INFO", ""},
      // Killed: the record may well be left.
      {"qxctl killed", {{"PARAM_user", "web1"}}, -9, "--username=web1", "ERROR",
       "Не удалось удалить лимиты QX пользователя web1 (qxctl delete-user --username=web1: "
       "signal: Killed)"},
      {"a name with blanks stays one argument", {{"PARAM_user", "web1 --all"}}, 0,
       "--username=web1 --all", "", ""},
  };
  for (const Case& c : cases) {
    TestHost host;
    // The empty argument list makes this the answer to the delete-user call whatever user name it
    // carries.
    host.Answer("qxctl", {}, "", c.status);
    const Outcome o = DeleteEvent(host, "30", c.params, Fixture("site_edit_user_delete.xml"));
    EXPECT_EQ(o.status, 0) << c.what;
    {
      // Adds the case name to failures raised inside the helper, which takes no message of its
      // own. The braces end the trace right after it.
      SCOPED_TRACE(c.what);
      ExpectGoldenDocument(o.out, "site_edit_user_delete.golden.xml");
    }
    EXPECT_EQ(o.err, "") << c.what;
    Calls want = {{"qxctl", "delete-user", c.arg}};
    if (!c.notice.empty()) want.push_back(Notice("root", c.notice));
    EXPECT_EQ(host.Calls(), want) << c.what;
    const std::vector<std::string> log = host.LogLines();
    // An assertion rather than an expectation, because log[1] is read below and must exist. A
    // clean run leaves one line, and a failed tool adds the second.
    ASSERT_EQ(log.size(), c.level.empty() ? 1u : 2u) << c.what;
    if (!c.level.empty()) {
      // Position 0 means that the entry begins with its level, so the order of the JSON fields is
      // checked too.
      EXPECT_EQ(log[1].find("{\"level\":\"" + c.level + "\""), 0u) << c.what;
      EXPECT_NE(log[1].find("\"msg\":\"limits tool failed\""), std::string::npos) << c.what;
    }
  }
}

TEST(UserRemovalTest, ABrokenDocumentComesBackAsItCame) {
  TestHost host;
  const std::string broken = "<doc><ok>";
  const Outcome o = DeleteEvent(host, "31", {{"PARAM_user", "web1"}}, broken);
  EXPECT_EQ(o.out, broken);
  // The encoding failure goes to standard error, and the record is removed all the same.
  EXPECT_EQ(o.err, "Ошибка при кодировании XML\n");
  EXPECT_EQ(host.Calls(), (Calls{{"qxctl", "delete-user", "--username=web1"}}));
}

TEST(UserRemovalTest, AnOrdinaryUserIsNotAdmitted) {
  TestHost host;
  // Level 16 may save a site but not trigger a removal: the document is re-encoded and qxctl is
  // not run.
  const Outcome o = DeleteEvent(host, "16", {{"PARAM_user", "web1"}}, "<doc><ok/></doc>");
  EXPECT_EQ(o.out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><doc><ok></ok></doc>");
  EXPECT_EQ(host.Calls(), Calls{});
}

/// Runs SiteForm in this process, in debug mode, against a test host.
class SiteFormDebugTest : public InProcessTest {
 protected:
  // Running in the test's own process is what lets the test capture what SiteForm prints to
  // standard output.
  SiteFormDebugTest() : InProcessTest(/*debug=*/true) {}
};

TEST_F(SiteFormDebugTest, PrintsTheRemountOutputOnOneLine) {
  host_.Answer("zbrctl", {"--show-mode"}, "enabled by default\n");
  host_.Answer("qxctl", {"list-user"}, R"({"data":[]})");
  struct Case {
    const char* what;
    std::string output;
    int status;
    std::string printed;
  } cases[] = {
      {"lines joined by blanks", "remounting web1\n\n/var/www/web1 done\n", 0,
       "[remounting web1  /var/www/web1 done]\n"},
      {"a failed run", "partial\n", 1, "[]\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(host_.Root() + "/fake/zbrctl");
    host_.Answer("zbrctl", {"--show-mode"}, "enabled by default\n");
    host_.Answer("zbrctl", {"--remount"}, c.output, c.status);
    EnvMap env;
    env.Set("AUTH_LEVEL", "30");
    env.Set("PARAM_sok", "ok");
    env.Set("PARAM_site_owner", "web1");
    ::testing::internal::CaptureStdout();
    const std::string out = SiteForm("<doc/>", env);
    // The final newline is dropped and each inner one becomes a blank, so the empty line in the
    // first case yields two blanks in a row. Output of a failed run is left out, giving "[]".
    // Reading the capture also ends it, which the next case needs before starting its own.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed) << c.what;
    EXPECT_EQ(out, "<doc/>") << c.what;
  }
}

}  // namespace
}  // namespace qx::testing
