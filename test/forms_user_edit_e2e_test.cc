// The user form (user.edit) served end to end against fake tools: the
// limits page, captions and values written into the panel's form, a
// picked preset's limits, what a save runs, and the error documents.
#include <gtest/gtest.h>

#include <filesystem>

#include "test_host.h"

namespace qx::testing {
namespace {

using Calls = std::vector<std::vector<std::string>>;
using Params = std::vector<std::pair<std::string, std::string>>;

/// Limits of the defaults (CPU 150 %, 1024 MiB memory, 512 MiB swap, 64
/// processes) and of web1: CPU unlimited, 2048 MiB memory, swap off, the
/// default process limit.
const char kListing[] =
    R"({"err":"","data":[)"
    R"({"Id":0,"Cpu":150,"Pmem":1073741824,"Smem":536870912,"Nproc":64,"Uname":"default"},)"
    R"({"Id":1001,"Cpu":0,"Pmem":2147483648,"Smem":1,"Nproc":-1,"Uname":"web1"}]})";

/// The preset "basic" as the panel's preset form lists it.
const char kBasicPreset[] =
    "name=basic\nlimit_quota=10240\nqxfs=on\nqxcpu=100\nqxcputype=Custom\nqxmem=512\n"
    "qxmemtype=Custom\nqxswap=256\nqxswaptype=Off\nqxproc=50\nqxproctype=Default\n"
    "a line without an equals sign\n";

const std::vector<std::string> kShowMode = {"zbrctl", "--show-mode"};
// Asked after the mode, which it outranks: with the mode disabled and web1 enabled, the form shows
// the switch on.
const std::vector<std::string> kWeb1Status = {"zbrctl", "--show-user-status", "web1"};
const std::vector<std::string> kListUsers = {"qxctl", "list-user", "--json", "--raw"};
/// What every request for web1 asks before it reads the document.
const Calls kWeb1Queries = {kShowMode, kWeb1Status, kListUsers};
/// What a request for a new user asks: the defaults only.
const Calls kNewUserQueries = {kShowMode, kListUsers};

/// The selection lists and texts of the user form for the defaults of
/// kListing.
const std::string kListsAndTexts =
    ListsAndTexts({{"qxcpu", 150}, {"qxmem", 1024}, {"qxswap", 512}, {"qxproc", 64}});

/// The answer for the document "<doc></doc>": the values block alone.
std::string ValuesOnly(const std::string& values) {
  // The answer starts with an XML declaration even though the request's document has none.
  // Comparing the whole string also pins the order of the values and that neither a page nor
  // captions were added.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><doc>" + values + "</doc>";
}

/// A host whose tools know web1 (isolated, with the limits of kListing)
/// and the presets basic and twice, with isolation off by default; the
/// users web1 and new1 have home folders.
class UserFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The mode and web1's own status are set to opposite answers, so a case can tell whether the
    // switch it sees came from the user or from the default.
    host_.Answer("zbrctl", {"--show-mode"}, "disabled by default\n");
    host_.Answer("zbrctl", {"--show-user-status", "web1"}, "enabled\n");
    host_.Answer("qxctl", {"list-user"}, kListing);
    // basic names each of the four limits and their types, eight entries in all; its other lines,
    // such as limit_quota, qxfs and the one without an equals sign, must not get in the way.
    host_.Answer("mgrctl", {"-m", "ispmgr", "preset.edit", "elid=basic"}, kBasicPreset);
    // Every entry but qxproc, and qxcpu twice.
    host_.Answer("mgrctl", {"-m", "ispmgr", "preset.edit", "elid=twice"},
                 "qxcpu=100\nqxcpu=120\nqxcputype=Custom\nqxmem=512\nqxmemtype=Custom\n"
                 "qxswap=256\nqxswaptype=Off\nqxproctype=Unlimited\n");
    for (const char* user : {"web1", "new1"}) {
      const std::string home = host_.Root() + "/home/" + user;
      std::filesystem::create_directories(home);
      host_.AddUser(user, home);
    }
  }

  /// A user.edit request by root with `params`, for the document `doc`.
  Outcome Run(const Params& params, const std::string& doc) {
    std::filesystem::remove(host_.Root() + "/calls");
    Request req;
    req.env = {{"ACTION_NAME", "user.edit"}, {"AUTH_USER", "root"}, {"AUTH_LEVEL", "30"}};
    req.env.insert(req.env.end(), params.begin(), params.end());
    req.stdin_doc = doc;
    return host_.Run(req);
  }

  TestHost host_;
};

TEST_F(UserFormTest, GetOfThePanelFormMatchesTheGolden) {
  const Outcome o =
      Run({{"REQUEST_METHOD", "GET"}, {"PARAM_elid", "web1"}}, Fixture("user_edit_form.xml"));
  EXPECT_EQ(o.status, 0);
  ExpectGoldenDocument(o.out, "user_edit_get.golden.xml");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(host_.Calls(), kWeb1Queries);
  EXPECT_EQ(host_.LogLines().size(), 1u);  // the ACTION entry alone
}

TEST_F(UserFormTest, ValuesBlock) {
  // The panel is asked for the preset after the tools have answered, and only when sv_field is
  // preset and the picked name is not #custom.
  const Calls preset_queries = {kShowMode, kWeb1Status, kListUsers,
                                {"mgrctl", "-m", "ispmgr", "preset.edit", "elid=basic"}};
  struct Case {
    const char* what;
    // Submitted slider values must be whole decimal numbers that fit in 64 bits: +250 is taken as
    // 250 and -5 stays -5, while abc, an empty value and 300 with a space before it leave the
    // starting value. 9223372036854775808 is one more than INT64_MAX and is dropped;
    // -9223372036854775808 is INT64_MIN itself and is kept.
    Params params;
    // The types come first and are written on a GET or when a preset is read, but not on another
    // refresh. On the GET of web1 they follow from its record: CPU 0 is Unlimited, memory
    // 2147483648 / 1048576 = 2048 is Custom, swap 1 is Off and processes -1 is Default. Where the
    // record holds no amount, the slider starts at the default: 150, 512 and 64.
    std::string values;
    // A preset must give eight entries, counted and not matched by name. twice passes because its
    // second qxcpu makes up for the missing qxproc; the later value, 120, wins and the process
    // slider shows 0.
    Calls calls;
  } cases[] = {
      {"GET: the user's own types, its isolation, its limits or the defaults",
       {{"REQUEST_METHOD", "GET"}, {"PARAM_elid", "web1"}},
       Types({{"qxcpu", "Unlimited"}, {"qxmem", "Custom"},
              {"qxswap", "Off"}, {"qxproc", "Default"}}) +
           kListsAndTexts + El("qxfs", "on") +
           Sliders({{"qxcpu", 150}, {"qxmem", 2048}, {"qxswap", 512}, {"qxproc", 64}}),
       kWeb1Queries},
      {"GET of a new user: every type Default, the default isolation mode",
       {{"REQUEST_METHOD", "GET"}, {"PARAM_qxfs", "on"}},
       Types(EveryLimit("Default")) + kListsAndTexts + El("qxfs", "off") +
           Sliders({{"qxcpu", 150}, {"qxmem", 1024}, {"qxswap", 512}, {"qxproc", 64}}),
       kNewUserQueries},
      {"refresh: decimal slider values and the switch as submitted",
       {{"REQUEST_METHOD", "POST"}, {"PARAM_elid", "web1"}, {"PARAM_qxcpu", "+250"},
        {"PARAM_qxmem", "abc"}, {"PARAM_qxswap", " 300"}, {"PARAM_qxproc", "-5"},
        {"PARAM_qxfs", "off"}},
       kListsAndTexts + El("qxfs", "off") +
           Sliders({{"qxcpu", 250}, {"qxmem", 2048}, {"qxswap", 512}, {"qxproc", -5}}),
       kWeb1Queries},
      {"refresh: out of range or empty values keep the start, an empty switch the record",
       {{"REQUEST_METHOD", "POST"}, {"PARAM_elid", "web1"}, {"PARAM_qxcpu", ""},
        {"PARAM_qxmem", "9223372036854775808"}, {"PARAM_qxproc", "-9223372036854775808"},
        {"PARAM_qxfs", ""}},
       kListsAndTexts + El("qxfs", "on") +
           Sliders({{"qxcpu", 150}, {"qxmem", 2048}, {"qxswap", 512}, {"qxproc", INT64_MIN}}),
       kWeb1Queries},
      {"GET takes submitted values too, and a submitted switch of a known user",
       {{"REQUEST_METHOD", "GET"}, {"PARAM_elid", "web1"}, {"PARAM_qxproc", "70"},
        {"PARAM_qxfs", "off"}},
       Types({{"qxcpu", "Unlimited"}, {"qxmem", "Custom"},
              {"qxswap", "Off"}, {"qxproc", "Default"}}) +
           kListsAndTexts + El("qxfs", "off") +
           Sliders({{"qxcpu", 150}, {"qxmem", 2048}, {"qxswap", 512}, {"qxproc", 70}}),
       kWeb1Queries},
      {"picking a preset: its types first, its limits over the submitted ones",
       {{"REQUEST_METHOD", "POST"}, {"PARAM_elid", "web1"}, {"PARAM_sv_field", "preset"},
        {"PARAM_preset", "basic"}, {"PARAM_qxcpu", "250"}},
       Types({{"qxcpu", "Custom"}, {"qxmem", "Custom"},
              {"qxswap", "Off"}, {"qxproc", "Default"}}) +
           kListsAndTexts + El("qxfs", "on") +
           Sliders({{"qxcpu", 100}, {"qxmem", 512}, {"qxswap", 256}, {"qxproc", 50}}),
       preset_queries},
      {"a preset entry given twice counts twice; the limit not given is 0",
       {{"REQUEST_METHOD", "POST"}, {"PARAM_elid", "web1"}, {"PARAM_sv_field", "preset"},
        {"PARAM_preset", "twice"}},
       Types({{"qxcpu", "Custom"}, {"qxmem", "Custom"},
              {"qxswap", "Off"}, {"qxproc", "Unlimited"}}) +
           kListsAndTexts + El("qxfs", "on") +
           Sliders({{"qxcpu", 120}, {"qxmem", 512}, {"qxswap", 256}, {"qxproc", 0}}),
       {kShowMode, kWeb1Status, kListUsers,
        {"mgrctl", "-m", "ispmgr", "preset.edit", "elid=twice"}}},
      {"the custom preset asks the panel nothing",
       {{"REQUEST_METHOD", "POST"}, {"PARAM_elid", "web1"}, {"PARAM_sv_field", "preset"},
        {"PARAM_preset", "#custom"}},
       kListsAndTexts + El("qxfs", "on") +
           Sliders({{"qxcpu", 150}, {"qxmem", 2048}, {"qxswap", 512}, {"qxproc", 64}}),
       kWeb1Queries},
      {"another field refreshed the form: no preset",
       {{"REQUEST_METHOD", "POST"}, {"PARAM_elid", "web1"}, {"PARAM_sv_field", "name"},
        {"PARAM_preset", "basic"}},
       kListsAndTexts + El("qxfs", "on") +
           Sliders({{"qxcpu", 150}, {"qxmem", 2048}, {"qxswap", 512}, {"qxproc", 64}}),
       kWeb1Queries},
  };
  // The switch follows a submitted value first, then web1's status. For a new user a GET shows the
  // default mode even when PARAM_qxfs is on, and an empty PARAM_qxfs counts as not submitted.
  for (const Case& c : cases) {
    const Outcome o = Run(c.params, "<doc></doc>");
    EXPECT_EQ(o.out, ValuesOnly(c.values)) << c.what;
    EXPECT_EQ(host_.Calls(), c.calls) << c.what;
  }
}

TEST_F(UserFormTest, PlacesOfTheInserts) {
  const std::string page = "<page tervalion=\"yes\" name=\"qxlimits\">";
  const std::string caption = "<msg tervalion=\"yes\" name=\"qxfs\">";
  const std::string values = "<qxfs tervalion=\"yes\">";
  struct Case {
    const char* what;
    std::string doc;
    // How many of each insert the answer holds. A missing place costs only its own insert, and a
    // repeated one gets it once: with two pages access the limits page goes before the first, and
    // a doc nested in doc does not take the values, which go at the end of the outer one.
    int pages, captions, values;
    std::vector<std::string> found;  // each in the answer
  } cases[] = {
      {"all three places",
       "<doc><metadata><form><page name=\"main\"></page><page name=\"access\"></page></form>"
       "</metadata><messages><msg name=\"title\">Пользователь</msg></messages><elid>web1</elid>"
       "</doc>",
       1, 1, 1,
       {"</page><page tervalion=\"yes\" name=\"qxlimits\">",
        "</slider></field></page><page name=\"access\">",
        "<msg name=\"title\">Пользователь</msg><msg tervalion=\"yes\" name=\"qxfs\">",
        Captions() + "</messages>", "<elid>web1</elid><qxcputype tervalion=\"yes\">Unlimited<",
        "</" + std::string(kLimits.back().name) + "></doc>"}},
      {"no page access", "<doc><form><page name=\"main\"></page></form><messages></messages></doc>",
       0, 1, 1, {}},
      {"no messages", "<doc><form><page name=\"access\"></page></form></doc>", 1, 0, 1, {}},
      {"no doc", "<form><page name=\"access\"></page><messages></messages></form>", 1, 1, 0,
       {Captions() + "</messages></form>"}},
      {"only the first of each place",
       "<doc><form><page name=\"access\"></page><page name=\"access\"></page></form>"
       "<messages></messages><messages></messages><doc></doc></doc>",
       1, 1, 1,
       {"</page><page name=\"access\"></page><page name=\"access\"></page></form>",
        "</messages><messages></messages><doc></doc><qxcputype"}},
      {"what the plugin wrote before is dropped",
       "<doc><form><page name=\"qxlimits\"><field name=\"qxfs\"><input name=\"qxfs\"/></field>"
       "</page><page name=\"access\"></page></form>"
       "<messages><msg tervalion=\"yes\" name=\"qxfs\">old</msg></messages>"
       "<qxcpu tervalion=\"yes\" min=\"10\">5</qxcpu><qxfs tervalion=\"yes\">off</qxfs></doc>",
       1, 1, 1, {"<form><page tervalion=\"yes\" name=\"qxlimits\">", "<messages><msg tervalion"}},
  };
  for (const Case& c : cases) {
    const Outcome o = Run({{"REQUEST_METHOD", "GET"}, {"PARAM_elid", "web1"}}, c.doc);
    EXPECT_EQ(Count(o.out, page), c.pages) << c.what;
    EXPECT_EQ(Count(o.out, caption), c.captions) << c.what;
    EXPECT_EQ(Count(o.out, values), c.values) << c.what;
    for (const std::string& f : c.found) {
      EXPECT_NE(o.out.find(f), std::string::npos) << c.what << ": " << f;
    }
    // An unmarked page qxlimits that holds the switch is replaced here, unlike the empty one in
    // the server form's test. The earlier caption must be gone as well.
    EXPECT_EQ(o.out.find("old"), std::string::npos) << c.what;
    // The space after the name keeps qxcputype out of the count. A value left from the earlier
    // answer, such as the marked qxcpu of 5, would make it 2.
    EXPECT_EQ(Count(o.out, "<qxcpu "), c.values) << c.what;
  }
}

TEST_F(UserFormTest, SaveAppliesOnceTheDocumentIsDone) {
  // Every limit is sent as Custom with a sample value, and neither elid nor name is set here, so
  // each case decides who is saved.
  Params custom = {{"REQUEST_METHOD", "POST"}};
  for (const auto& p : LimitParams(EveryLimit("Custom"), "type")) custom.push_back(p);
  for (const auto& p : LimitParams(SampleValues(), "")) custom.push_back(p);
  auto write = [](const std::string& user) {
    return QxctlWriteCall("set-user", "--username=" + user, SampleCustomArgs(), "--force-save");
  };
  // Takes the first list by value, so the shared query constants are not changed when the case's
  // calls are added.
  auto with = [](Calls calls, const Calls& more) {
    calls.insert(calls.end(), more.begin(), more.end());
    return calls;
  };
  struct Case {
    const char* what;
    Params params;
    // The switch runs before the limits. For web1, isolated already, on runs nothing and off runs
    // --disable; for a new user the switch runs in either direction, even off when the default
    // mode is disabled. PARAM_backup2 sends two removals in place of the write, although the types
    // say Custom.
    Calls calls;
  } cases[] = {
      {"switch kept: the limits only",
       {{"PARAM_elid", "web1"}, {"PARAM_qxfs", "on"}}, with(kWeb1Queries, {write("web1")})},
      {"no switch submitted: the limits only",
       {{"PARAM_elid", "web1"}}, with(kWeb1Queries, {write("web1")})},
      {"switch turned off",
       {{"PARAM_elid", "web1"}, {"PARAM_qxfs", "off"}},
       with(kWeb1Queries, {{"zbrctl", "--disable", "web1"}, write("web1")})},
      {"a new user goes by its name and always gets the switch",
       {{"PARAM_name", "new1"}, {"PARAM_qxfs", "on"}},
       with(kNewUserQueries, {{"zbrctl", "--enable", "new1"}, write("new1")})},
      {"an empty elid is a new user too",
       {{"PARAM_elid", ""}, {"PARAM_name", "new1"}, {"PARAM_qxfs", "off"}},
       with(kNewUserQueries, {{"zbrctl", "--disable", "new1"}, write("new1")})},
      {"reset to the defaults whatever the types",
       {{"PARAM_elid", "web1"}, {"PARAM_qxfs", "on"}, {"PARAM_backup2", "on"}},
       with(kWeb1Queries, {{"qxctl", "delete-user", "--username=web1"},
                           QxctlWriteCall("delete-user", "--username=web1", {}, "")})},
  };
  const std::string form = Fixture("user_edit_form.xml");
  for (const Case& c : cases) {
    Params params = custom;
    // The value ok is what makes this a save; the loop at the end of the test sends yes or nothing
    // in its place.
    params.push_back({"PARAM_sok", "ok"});
    params.insert(params.end(), c.params.begin(), c.params.end());
    const Outcome o = Run(params, form);
    EXPECT_EQ(o.out.find("<error"), std::string::npos) << c.what;
    EXPECT_NE(o.out.find("<qxfs tervalion=\"yes\">"), std::string::npos) << c.what;
    EXPECT_EQ(host_.Calls(), c.calls) << c.what;
  }

  // Not a save: a refresh, or another answer than "ok".
  for (const Params& sok : {Params{}, Params{{"PARAM_sok", "yes"}}}) {
    Params params = custom;
    // The switch is sent as off for the isolated web1 and the limits as Custom, so a save would
    // show up as --disable and a write.
    params.insert(params.end(), {{"PARAM_elid", "web1"}, {"PARAM_qxfs", "off"}});
    params.insert(params.end(), sok.begin(), sok.end());
    Run(params, form);
    EXPECT_EQ(host_.Calls(), kWeb1Queries) << sok.size();
  }
}

TEST_F(UserFormTest, FailedRunsAreNotifiedOnceAfterTheWorkAndFailedRemovalsNever) {
  // Only the first argument is given, so this answer serves both forms of removal, the one with
  // --username alone and the one built by QxctlWriteCall.
  host_.Answer("qxctl", {"delete-user"}, "", 1);
  const Params save = {{"REQUEST_METHOD", "POST"}, {"PARAM_sok", "ok"}, {"PARAM_qxfs", "on"},
                       {"PARAM_qxcputype", "Default"}, {"PARAM_qxmemtype", "Default"},
                       {"PARAM_qxswaptype", "Default"}, {"PARAM_qxproctype", "Custom"},
                       {"PARAM_qxproc", "100"}};
  // Only the limit that is Custom becomes an argument. The Default ones are left out of the write,
  // and for a new user the expected calls reset them with delete-user first.
  const std::vector<std::string> mixture =
      QxctlWriteCall("set-user", "--username=new1", {{"qxproc", "--nproc=100"}}, "");
  struct Case {
    const char* what;
    Params params;
    Calls calls;  // after the queries
    // True where somebody has to be told. A failed removal is neither logged as an error nor
    // notified, and the call after it still runs.
    bool reported;
  } cases[] = {
      {"a new user with default types: its reset fails",
       {{"PARAM_name", "new1"}},
       {{"zbrctl", "--enable", "new1"}, {"qxctl", "delete-user", "--username=new1"}, mixture},
       false},
      {"every limit default: both removals fail",
       {{"PARAM_elid", "web1"}, {"PARAM_backup2", "on"}},
       {{"qxctl", "delete-user", "--username=web1"},
        QxctlWriteCall("delete-user", "--username=web1", {}, "")},
       false},
      {"a failed switch is told once, after the limits",
       {{"PARAM_name", "new1"}, {"PARAM_elid", ""}},
       {{"zbrctl", "--enable", "new1"},
        {"qxctl", "delete-user", "--username=new1"},
        mixture,
        Notice("root", "Переключатель изоляции Zembra для new1 не применён")},
       true},
  };
  const std::string form = Fixture("user_edit_form.xml");
  for (const Case& c : cases) {
    // The failing answer stays on the shared host_ for the rest of the test, so a reported case
    // has to come after the ones in which --enable must succeed.
    if (c.reported) host_.Answer("zbrctl", {"--enable", "new1"}, "", 1);
    // The log would otherwise keep the entries of earlier cases and the count of errors would add
    // up.
    std::filesystem::remove(host_.Path("/var/log/qxplugin.log"));
    Params params = save;
    params.insert(params.end(), c.params.begin(), c.params.end());
    const Outcome o = Run(params, form);
    EXPECT_EQ(o.out.find("<error"), std::string::npos) << c.what;
    // The queries are picked by the first parameter of the case, so a new user's case must list
    // PARAM_name before anything else, as the last one does with its empty elid behind it.
    Calls want = c.params[0].first == "PARAM_name" ? kNewUserQueries : kWeb1Queries;
    want.insert(want.end(), c.calls.begin(), c.calls.end());
    EXPECT_EQ(host_.Calls(), want) << c.what;
    int errors = 0;
    for (const std::string& line : host_.LogLines()) {
      errors += line.find(R"("level":"ERROR")") != std::string::npos;
    }
    EXPECT_EQ(errors, c.reported ? 1 : 0) << c.what;
  }
}

TEST_F(UserFormTest, IsolationThatCannotBeReadIsShownAsTheDefaultAndNeverChangedOnAGuess) {
  const std::vector<std::string> write =
      QxctlWriteCall("set-user", "--username=web1", {{"qxcpu", "--cpu=unlimited"}}, "");
  struct Case {
    const char* what;
    // The text says enabled in the two cases where the status query fails, so a result other than
    // web1's status shows that the exit code outranks the text.
    std::string status_output;
    int status_exit;  // negative: killed by that signal
    int mode_exit;
    // The command and how it ended, as the notice repeats it in brackets. In the last case it is
    // the mode query, to which the unusable status deferred.
    std::string failed;  // the query that told nothing
  } cases[] = {
      {"the status query fails", "enabled\n", 1, 0,
       "zbrctl --show-user-status web1: exit status 1"},
      {"the status query is killed", "enabled\n", -9, 0,
       "zbrctl --show-user-status web1: signal: Killed"},
      // An answer that is not a status defers to the mode, which failed.
      {"the status defers to a failed mode query", "unknown user\n", 0, 2,
       "zbrctl --show-mode: exit status 2"},
  };
  const std::string form = Fixture("user_edit_form.xml");
  for (const Case& c : cases) {
    std::filesystem::remove_all(host_.Root() + "/fake/zbrctl");
    host_.Answer("zbrctl", {"--show-mode"}, "enabled by default\n", c.mode_exit);
    host_.Answer("zbrctl", {"--show-user-status", "web1"}, c.status_output, c.status_exit);
    std::filesystem::remove(host_.Path("/var/log/qxplugin.log"));

    // The form is shown, its switch as the default mode reads ("off" when
    // that failed too), and the failed query is logged.
    Outcome o = Run({{"REQUEST_METHOD", "GET"}, {"PARAM_elid", "web1"}}, form);
    EXPECT_EQ(o.out.find("<error"), std::string::npos) << c.what;
    const bool mode_on = c.mode_exit == 0;
    // With the status unknown the default mode is shown: on in the first two cases, off in the
    // third, where --show-mode exits with 2.
    EXPECT_NE(o.out.find(El("qxfs", mode_on ? "on" : "off")), std::string::npos) << c.what;
    const std::vector<std::string> log = host_.LogLines();
    // An assertion that stops the test, because log[1] is read right after. The two entries are
    // the request itself and the failed query.
    ASSERT_EQ(log.size(), 2u) << c.what;
    EXPECT_NE(log[1].find(R"("level":"ERROR")"), std::string::npos) << c.what;
    EXPECT_NE(log[1].find(R"("msg":"isolation query failed")"), std::string::npos) << c.what;

    // A save runs no switch in either direction, and says why.
    for (const char* qxfs : {"on", "off"}) {
      Run({{"REQUEST_METHOD", "POST"}, {"PARAM_sok", "ok"}, {"PARAM_elid", "web1"},
           {"PARAM_qxfs", qxfs}, {"PARAM_qxcputype", "Unlimited"}},
          form);
      Calls want = kWeb1Queries;
      want.push_back(write);
      want.push_back(Notice("root", "Переключатель изоляции Zembra для web1 не применён: не "
                                    "удалось узнать, включена ли изоляция сейчас (" +
                                        c.failed + ")"));
      // One of the two directions agrees with the switch shown and the other does not, yet neither
      // runs, since the state to compare with is unknown. The limits are written all the same, and
      // the notice comes after them.
      EXPECT_EQ(host_.Calls(), want) << c.what << " " << qxfs;
    }
  }
}

TEST_F(UserFormTest, AHostWithoutTheIsolationToolHasIsolationOff) {
  // The tool itself is removed, not just its answers, so no zbrctl call can be recorded, and its
  // absence is not counted as a failed query.
  std::filesystem::remove(host_.Path("/usr/sbin/zbrctl"));
  const std::string form = Fixture("user_edit_form.xml");
  Outcome o = Run({{"REQUEST_METHOD", "GET"}, {"PARAM_elid", "web1"}}, form);
  EXPECT_NE(o.out.find(El("qxfs", "off")), std::string::npos);
  EXPECT_EQ(host_.Calls(), (Calls{kListUsers}));
  EXPECT_EQ(host_.LogLines().size(), 1u);  // nothing failed

  // Turning it on is a change that cannot be made: logged and told.
  Run({{"REQUEST_METHOD", "POST"}, {"PARAM_sok", "ok"}, {"PARAM_elid", "web1"},
       {"PARAM_qxfs", "on"}, {"PARAM_qxcputype", "Unlimited"}},
      form);
  // The limits are still written. The notice gives no reason in brackets, unlike the one for a
  // state that could not be read.
  EXPECT_EQ(
      host_.Calls(),
      (Calls{kListUsers,
             QxctlWriteCall("set-user", "--username=web1", {{"qxcpu", "--cpu=unlimited"}}, ""),
             Notice("root", "Переключатель изоляции Zembra для web1 не применён")}));
  // The comparison ends at the words not started, so the text that follows them in the log is left
  // open.
  EXPECT_NE(host_.LogLines().back().find(R"("args":"--enable web1","status":"not started: )"),
            std::string::npos);
}

TEST_F(UserFormTest, ErrorDocumentsApplyNothing) {
  // A save that would run --disable and write a CPU limit of 50 if the request went through; in
  // the cases below neither is recorded.
  const Params save = {{"REQUEST_METHOD", "POST"}, {"PARAM_sok", "ok"}, {"PARAM_elid", "web1"},
                       {"PARAM_qxfs", "off"}, {"PARAM_qxcputype", "Custom"},
                       {"PARAM_qxcpu", "50"}};
  const Params pick = {{"PARAM_sv_field", "preset"}, {"PARAM_preset", "short"}};
  // All eight names are there, but the empty qxproctype is not counted, which leaves seven and
  // makes the preset too short.
  host_.Answer("mgrctl", {"-m", "ispmgr", "preset.edit", "elid=short"},
               "qxcpu=100\nqxcputype=Custom\nqxmem=512\nqxmemtype=Custom\nqxswap=256\n"
               "qxswaptype=Off\nqxproc=50\nqxproctype=\n");
  // The text is the complete one of basic, so only the exit code of 1 makes this preset unusable.
  host_.Answer("mgrctl", {"-m", "ispmgr", "preset.edit", "elid=failing"}, kBasicPreset, 1);
  const std::vector<std::string> ask_short = {"mgrctl", "-m", "ispmgr", "preset.edit",
                                              "elid=short"};
  struct Case {
    const char* what;
    std::string doc;
    Params params;
    std::string text;
    Calls calls;
  } cases[] = {
      {"truncated document", "<doc><messages></messages>", {}, "Error decoding XML",
       {kShowMode, kWeb1Status, kListUsers, Notice("root", "Error decoding XML")}},
      {"malformed document", "<doc><a></b></doc>", {}, "Error decoding XML",
       {kShowMode, kWeb1Status, kListUsers, Notice("root", "Error decoding XML")}},
      {"no preset named", "<doc></doc>", {{"PARAM_sv_field", "preset"}}, "preset empty",
       {kShowMode, kWeb1Status, kListUsers, Notice("root", "preset empty")}},
      {"a preset type left empty", "<doc></doc>", pick, "Preset params count short",
       {kShowMode, kWeb1Status, kListUsers, ask_short,
        Notice("root", "Preset params count short")}},
      {"the preset form failed", "<doc></doc>",
       {{"PARAM_sv_field", "preset"}, {"PARAM_preset", "failing"}}, "Preset params count short",
       {kShowMode, kWeb1Status, kListUsers,
        {"mgrctl", "-m", "ispmgr", "preset.edit", "elid=failing"},
        Notice("root", "Preset params count short")}},
  };
  for (const Case& c : cases) {
    Params params = save;
    params.insert(params.end(), c.params.begin(), c.params.end());
    const Outcome o = Run(params, c.doc);
    // An error is told in four ways, by the answer, stderr, a notice and the last log entry, while
    // the exit status stays 0.
    EXPECT_EQ(o.status, 0) << c.what;
    EXPECT_EQ(o.out, ErrorAnswer(c.text)) << c.what;
    EXPECT_EQ(o.err, c.text + "\n") << c.what;
    EXPECT_EQ(host_.Calls(), c.calls) << c.what;
    EXPECT_EQ(WithoutTime(host_.LogLines().back()),
              R"({"level":"ERROR","time":"T","msg":"GLOBAL ERROR:","msg":")" + c.text + "\"}")
        << c.what;
  }

  // Without the panel's utility the preset cannot be read either.
  std::filesystem::remove(host_.Path("/usr/local/mgr5/sbin/mgrctl"));
  Params params = save;
  params.insert(params.end(), pick.begin(), pick.end());
  EXPECT_EQ(Run(params, "<doc></doc>").out, ErrorAnswer("Preset params count short"));
  // With mgrctl gone neither the preset query nor a notice is recorded, but the answer still
  // carries the error.
  EXPECT_EQ(host_.Calls(), kWeb1Queries);

  // An unreadable listing ends the request before the document is read.
  TestHost failing;
  // With no arguments given, this answer serves every qxctl call. The document sent below is the
  // regular form, so the error has to come from the listing.
  failing.Answer("qxctl", {}, "{\"data\":[]}", 1);
  Request req;
  // No AUTH_USER is set, and the notice is still addressed to root.
  req.env = {{"ACTION_NAME", "user.edit"}, {"AUTH_LEVEL", "30"}};
  req.env.insert(req.env.end(), save.begin(), save.end());
  req.stdin_doc = Fixture("user_edit_form.xml");
  EXPECT_EQ(failing.Run(req).out, ErrorAnswer("QX user info get error"));
  EXPECT_EQ(failing.Calls(), (Calls{kShowMode, {"zbrctl", "--show-user-status", "web1"},
                                    kListUsers, Notice("root", "QX user info get error")}));
}

}  // namespace
}  // namespace qx::testing
