// The preset form (preset.edit) served end to end against fake tools: the
// limits page, captions and values written into the panel's form, the
// stored slider values taken out of it, the addon file check, what saving
// with "apply" runs for the users of the preset, and the error documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <fstream>

#include "base/env_map.h"
#include "base/host.h"
#include "base/text.h"
#include "forms/preset_edit.h"
#include "test_host.h"

namespace qx::testing {
namespace {

using Calls = std::vector<std::vector<std::string>>;
using Params = std::vector<std::pair<std::string, std::string>>;

/// Limits of the defaults (CPU 100 %, 1024 MiB memory, no swap limit, 64
/// processes) and of the user web1, which the preset form does not read.
const char kListing[] =
    R"({"err":"","data":[)"
    R"({"Id":0,"Cpu":100,"Pmem":1073741824,"Smem":0,"Nproc":64,"Uname":"default"},)"
    R"({"Id":1001,"Cpu":50,"Pmem":-1,"Smem":-1,"Nproc":-1,"Uname":"web1"}]})";

const std::vector<std::string> kShowMode = {"zbrctl", "--show-mode"};
const std::vector<std::string> kBasicStatus = {"zbrctl", "--show-user-status", "basic"};
const std::vector<std::string> kListUsers = {"qxctl", "list-user", "--json", "--raw"};
/// What a request for the preset basic asks before it reads the document.
const Calls kBasicQueries = {kShowMode, kBasicStatus, kListUsers};
/// What a request for a new preset asks: the defaults only.
const Calls kNewQueries = {kShowMode, kListUsers};
const std::vector<std::string> kUserList = {"mgrctl", "-m", "ispmgr", "user"};

const char kInitHint[] = "Ошибка: не настроен плагин QX. Выполните qx-isp-plugin --init";

/// The panel's user form query for `user`.
std::vector<std::string> UserEdit(const std::string& user) {
  return {"mgrctl", "-m", "ispmgr", "user.edit", "elid=" + user};
}

/// The selection lists and texts of the preset form for the defaults of
/// kListing.
const std::string kListsAndTexts =
    ListsAndTexts({{"qxcpu", 100}, {"qxmem", 1024}, {"qxswap", 0}, {"qxproc", 64}});

/// The captions of the limits page.
const std::string kCaptions = Captions();

/// What a new preset gets on GET: every type "Default", and the
/// isolation switch.
std::string NewPresetTypes(const std::string& qxfs) {
  return Types(EveryLimit("Default")) + El("qxfs", qxfs);
}

/// Where the sliders start for the defaults of kListing.
const std::string kStartSliders =
    Sliders({{"qxcpu", 100}, {"qxmem", 1024}, {"qxswap", 2000}, {"qxproc", 64}});

/// The answer for a document "<doc>`kept`</doc>": what the document kept,
/// then the values block.
std::string DocWith(const std::string& kept, const std::string& values) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><doc>" + kept + values + "</doc>";
}

/// What the fake tools answer.
struct Tools {
  std::string mode = "Enabled by default";  ///< the default isolation mode
  int listing_status = 0;                   ///< exit status of the limits listing
  int users_status = 0;                     ///< exit status of the panel's user list
};

/// A host whose tools know the defaults of kListing, with isolation on by
/// default and unknown for the preset's own name, and the preset addon
/// files. The panel has five users: web1 and web3 of the preset basic
/// (with home folders), web2 of pro, web4 without a preset, web5 whose
/// form cannot be read.
class PresetFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Prepare({});
    for (const char* user : {"web1", "web3"}) {
      const std::string home = host_.Root() + "/home/" + user;
      std::filesystem::create_directories(home);
      host_.AddUser(user, home);
    }
    MakeAddonFiles();
  }

  /// Makes the fake tools answer as `tools` says.
  void Prepare(const Tools& tools) {
    std::filesystem::remove_all(host_.Root() + "/fake");
    host_.Answer("zbrctl", {"--show-mode"}, tools.mode + "\n");
    host_.Answer("zbrctl", {"--show-user-status", "basic"}, "unknown user\n");
    host_.Answer("qxctl", {"list-user"}, kListing, tools.listing_status);
    host_.Answer("mgrctl", {"-m", "ispmgr", "user"},
                 "name=web1 active=on fullname=Ivanov preset=basic\n"
                 "fullname=Petrov name=web2 preset=basic\n"
                 "active=on name=web3\n"
                 "name=web1 active=on\n"
                 "comment=no-name-here\n"
                 "name=web4\tactive=off\n"
                 "name=web5\n",
                 tools.users_status);
    host_.Answer("mgrctl", {"-m", "ispmgr", "user.edit", "elid=web1"}, "name=web1\npreset=basic\n");
    // The user list says basic, the user's own form says pro: the form counts.
    host_.Answer("mgrctl", {"-m", "ispmgr", "user.edit", "elid=web2"}, "name=web2\npreset=pro\n");
    host_.Answer("mgrctl", {"-m", "ispmgr", "user.edit", "elid=web3"},
                 "fullname=Сидоров\npreset=basic\nlimit_quota=100\n");
    host_.Answer("mgrctl", {"-m", "ispmgr", "user.edit", "elid=web4"}, "name=web4\n");
    host_.Answer("mgrctl", {"-m", "ispmgr", "user.edit", "elid=web5"}, "preset=basic\n", 1);
  }

  /// Puts the preset addon files in place.
  void MakeAddonFiles() {
    const std::string dir = host_.Path(paths::kPresetAddonDir);
    std::filesystem::create_directories(dir);
    for (const std::string& entry : AddonFiles()) std::ofstream(dir + entry);
  }

  /// A preset.edit request by root with `params`, for the document `doc`.
  Outcome Run(const Params& params, const std::string& doc) {
    std::filesystem::remove(host_.Root() + "/calls");
    Request req;
    req.env = {{"ACTION_NAME", "preset.edit"}, {"AUTH_USER", "root"}, {"AUTH_LEVEL", "30"}};
    req.env.insert(req.env.end(), params.begin(), params.end());
    req.stdin_doc = doc;
    return host_.Run(req);
  }

  /// The recorded tool calls, with the user form queries, which run
  /// several at a time, sorted and moved to where the first of them stands.
  Calls GatheredCalls() const {
    Calls calls = host_.Calls(), queries;
    const auto is_query = [](const std::vector<std::string>& call) {
      return call.size() > 3 && call[0] == "mgrctl" && call[3] == "user.edit";
    };
    const auto first = std::find_if(calls.begin(), calls.end(), is_query);
    if (first == calls.end()) return calls;
    const size_t at = static_cast<size_t>(first - calls.begin());
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(queries), is_query);
    calls.erase(std::remove_if(calls.begin(), calls.end(), is_query), calls.end());
    std::sort(queries.begin(), queries.end());
    calls.insert(calls.begin() + static_cast<ptrdiff_t>(at), queries.begin(), queries.end());
    return calls;
  }

  TestHost host_;
};

TEST_F(PresetFormTest, GetOfThePanelFormMatchesTheGolden) {
  // The stored qxcpu 150 and qxmem 512 are taken; the empty qxswap and the
  // blank-padded qxproc leave their sliders where they start.
  const Outcome o = Run({{"REQUEST_METHOD", "GET"}, {"PARAM_elid", "basic"}},
                        Fixture("preset_edit_form.xml"));
  EXPECT_EQ(o.status, 0);
  ExpectGoldenDocument(o.out, "preset_edit_get.golden.xml");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(host_.Calls(), kBasicQueries);
  EXPECT_EQ(host_.LogLines().size(), 1u);  // the ACTION entry alone
}

TEST_F(PresetFormTest, ValuesBlock) {
  struct Case {
    const char* what;
    Params params;
    std::string mode;  // the default isolation mode
    std::string values;
  } cases[] = {
      {"new preset on GET: types Default, isolation on by default",
       {{"REQUEST_METHOD", "GET"}},
       "enabled by default",
       kListsAndTexts + NewPresetTypes("on") + kStartSliders},
      {"new preset on GET: isolation off by default",
       {{"REQUEST_METHOD", "GET"}, {"PARAM_elid", ""}},
       "disabled by default",
       kListsAndTexts + NewPresetTypes("off") + kStartSliders},
      {"existing preset on GET: the panel's own types stand",
       {{"REQUEST_METHOD", "GET"}, {"PARAM_elid", "basic"}},
       "enabled by default",
       kListsAndTexts + kStartSliders},
      {"new preset refreshed: no types",
       {{"REQUEST_METHOD", "POST"}},
       "enabled by default",
       kListsAndTexts + kStartSliders},
      {"submitted values: decimal integers only",
       {{"REQUEST_METHOD", "POST"}, {"PARAM_elid", "basic"}, {"PARAM_qxcpu", "70"},
        {"PARAM_qxmem", "abc"}, {"PARAM_qxswap", "+300"}, {"PARAM_qxproc", ""}},
       "enabled by default",
       kListsAndTexts + Sliders({{"qxcpu", 70}, {"qxmem", 1024}, {"qxswap", 300}, {"qxproc", 64}})},
  };
  for (const Case& c : cases) {
    Prepare({.mode = c.mode});
    const Outcome o = Run(c.params, "<doc></doc>");
    EXPECT_EQ(o.out, DocWith("", c.values)) << c.what;
  }
}

TEST_F(PresetFormTest, StoredSliderValues) {
  // The panel's own element of a slider is taken out of the document
  // whatever its attributes; its number, when it is one, is the slider's
  // value, and a submitted value wins over it. The types pass through.
  struct Case {
    std::string stored;  // the element(s) in the document
    Params params;
    int64_t cpu;
  } cases[] = {
      {"<qxcpu>50</qxcpu>", {}, 50},
      {"<qxcpu>50</qxcpu>", {{"PARAM_qxcpu", "70"}}, 70},
      {"<qxcpu>50</qxcpu>", {{"PARAM_qxcpu", "7O"}}, 50},
      {"<qxcpu units=\"%\">-1</qxcpu>", {}, -1},
      {"<qxcpu>+60</qxcpu>", {}, 60},
      {"<qxcpu><![CDATA[80]]></qxcpu>", {}, 80},
      {"<qxcpu>30</qxcpu><qxcpu>40</qxcpu>", {}, 40},
      {"<qxcpu></qxcpu>", {}, 100},
      {"<qxcpu/>", {}, 100},
      {"<qxcpu> 50 </qxcpu>", {}, 100},
      {"<qxcpu>\n50</qxcpu>", {}, 100},
      {"<qxcpu>5 0</qxcpu>", {}, 100},
      {"<qxcpu>0x32</qxcpu>", {}, 100},
      {"<qxcpu>9223372036854775808</qxcpu>", {}, 100},
      // The plugin's own element of an earlier round is not a stored value.
      {"<qxcpu tervalion=\"yes\" max=\"200\">90</qxcpu>", {}, 100},
  };
  for (const Case& c : cases) {
    Params params = {{"REQUEST_METHOD", "POST"}, {"PARAM_elid", "basic"}};
    params.insert(params.end(), c.params.begin(), c.params.end());
    const Outcome o =
        Run(params, "<doc><qxfs>on</qxfs>" + c.stored + "<qxcputype>Custom</qxcputype></doc>");
    EXPECT_EQ(
        o.out,
        DocWith("<qxfs>on</qxfs><qxcputype>Custom</qxcputype>",
                kListsAndTexts +
                    Sliders({{"qxcpu", c.cpu}, {"qxmem", 1024}, {"qxswap", 2000}, {"qxproc", 64}})))
        << c.stored;
  }
}

TEST_F(PresetFormTest, PlacesOfTheInserts) {
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  // The limits page as the golden form shows it.
  const std::string golden = GoldenDocument("preset_edit_get.golden.xml");
  const size_t at = golden.find("<page tervalion=\"yes\" name=\"qxlimits\">");
  ASSERT_NE(at, std::string::npos);
  const std::string page = golden.substr(at, golden.find("</page>", at) + 7 - at);
  struct Case {
    const char* what;
    std::string doc;
    std::string want;
  } cases[] = {
      {"no doc and no page access: captions only; the stored element is still taken out",
       "<form><messages><msg name=\"title\">Шаблон</msg></messages><qxmem>5</qxmem></form>",
       decl + "<form><messages><msg name=\"title\">Шаблон</msg>" + kCaptions +
           "</messages></form>"},
      {"no messages and no page access: values only",
       "<doc><page name=\"main\"></page></doc>",
       DocWith("<page name=\"main\"></page>", kListsAndTexts + kStartSliders)},
      {"an earlier round's page and marked elements make way for fresh ones, at the first "
       "messages and before the first page access",
       "<doc><page name=\"qxlimits\"><field name=\"qxfs\"></field></page>"
       "<messages><msg tervalion=\"yes\" name=\"qxfs\">old</msg></messages><messages></messages>"
       "<page name=\"access\"></page><page name=\"access\"></page></doc>",
       DocWith("<messages>" + kCaptions + "</messages><messages></messages>" + page +
                   "<page name=\"access\"></page><page name=\"access\"></page>",
               kListsAndTexts + kStartSliders)},
  };
  for (const Case& c : cases) {
    const Outcome o = Run({{"REQUEST_METHOD", "POST"}, {"PARAM_elid", "basic"}}, c.doc);
    EXPECT_EQ(o.out, c.want) << c.what;
  }
}

TEST_F(PresetFormTest, GetNeedsTheAddonFiles) {
  struct Case {
    const char* what;
    std::vector<std::string> missing;  // empty: the whole folder
  } cases[] = {
      {"no folder", {}},
      {"qxproctype missing", {"qxproctype"}},
      {"qxfs missing", {"qxfs"}},
  };
  for (const Case& c : cases) {
    const std::string dir = host_.Path(paths::kPresetAddonDir);
    std::filesystem::remove_all(dir);
    if (!c.missing.empty()) {
      MakeAddonFiles();
      for (const std::string& entry : c.missing) std::filesystem::remove(dir + entry);
    }
    const Params save = {{"PARAM_elid", "basic"}, {"PARAM_sok", "ok"}, {"PARAM_apply", "on"},
                         {"PARAM_qxcputype", "Unlimited"}};
    Params get = save;
    get.push_back({"REQUEST_METHOD", "GET"});
    Outcome o = Run(get, Fixture("preset_edit_form.xml"));
    EXPECT_EQ(o.out, ErrorAnswer(kInitHint)) << c.what;
    Calls calls = kBasicQueries;
    calls.push_back(Notice("root", kInitHint));
    EXPECT_EQ(host_.Calls(), calls) << c.what;
    // The check changes nothing.
    EXPECT_EQ(std::filesystem::exists(dir), !c.missing.empty()) << c.what;

    // A submission does not look for them.
    Params post = save;
    post.push_back({"REQUEST_METHOD", "POST"});
    o = Run(post, "<doc></doc>");
    EXPECT_EQ(o.out, DocWith("", kListsAndTexts + kStartSliders)) << c.what;
  }
}

/// A save of the preset basic with "apply": isolation off, custom CPU,
/// unlimited memory, swap off and the default process limit.
const Params kSaveAndApply = {{"REQUEST_METHOD", "POST"},
                              {"PARAM_elid", "basic"},
                              {"PARAM_name", "basic"},
                              {"PARAM_sok", "ok"},
                              {"PARAM_apply", "on"},
                              {"PARAM_qxfs", "off"},
                              {"PARAM_qxcputype", "Custom"},
                              {"PARAM_qxcpu", "120"},
                              {"PARAM_qxmemtype", "Unlimited"},
                              {"PARAM_qxmem", "768"},
                              {"PARAM_qxswaptype", "Off"},
                              {"PARAM_qxswap", "512"},
                              {"PARAM_qxproctype", "Default"},
                              {"PARAM_qxproc", "40"}};

/// The notice of an apply to basic that could not read web5's form.
const std::string kWeb5Unknown =
    "Пресет basic не применён к web5: не удалось узнать пресет пользователя";

/// The tool runs of kSaveAndApply for one user of the preset.
Calls AppliedTo(const std::string& user) {
  return {
      {"zbrctl", "--disable", user},
      {"qxctl", "delete-user", "--username=" + user},
      QxctlWriteCall(
          "set-user", "--username=" + user,
          {{"qxcpu", "--cpu=120%"}, {"qxmem", "--pmem=unlimited"}, {"qxswap", "--smem=1"}}, "")};
}

TEST_F(PresetFormTest, SaveWithApplyRunsTheLimitsForEveryUserOfThePreset) {
  const Outcome o = Run(kSaveAndApply, Fixture("preset_edit_form.xml"));
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find(Sliders({{"qxcpu", 120}, {"qxmem", 768}, {"qxswap", 512}, {"qxproc", 40}})),
            std::string::npos);
  Calls want = kBasicQueries;
  want.push_back(kUserList);
  for (const char* user : {"web1", "web2", "web3", "web4", "web5"}) want.push_back(UserEdit(user));
  for (const char* user : {"web1", "web3"}) {
    for (auto& call : AppliedTo(user)) want.push_back(call);
  }
  // web5's form could not be read: whether it uses the preset is unknown.
  want.push_back(Notice("root", kWeb5Unknown));
  EXPECT_EQ(GatheredCalls(), want);
  const std::vector<std::string> log = host_.LogLines();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(WithoutTime(log[1]), R"({"level":"ERROR","time":"T","msg":"command failed",)"
                                 R"("program":")" + host_.Path("/usr/local/mgr5/sbin/mgrctl") +
                                     R"(","args":"-m ispmgr user.edit elid=web5",)"
                                     R"("status":"exit status 1"})");
}

TEST_F(PresetFormTest, ManyUsersAreAppliedToInTheOrderOfTheUserList) {
  // Users of five kinds, mixed: of the preset, of another preset, whose
  // form query fails or is killed (no preset then), whose form has none.
  const char* const kinds[] = {"basic", "pro", "fail", "kill", "none"};
  std::filesystem::remove_all(host_.Root() + "/fake/mgrctl");
  const std::vector<std::string> query = {"-m", "ispmgr", "user.edit", "elid="};
  auto elid = [&](const std::string& kind) {
    std::vector<std::string> args = query;
    args.back() += kind;
    return args;
  };
  host_.AnswerPrefix("mgrctl", elid("basic"), "name=x\npreset=basic\n");
  host_.AnswerPrefix("mgrctl", elid("pro"), "preset=pro\n");
  host_.AnswerPrefix("mgrctl", elid("fail"), "preset=basic\n", 1);
  host_.AnswerPrefix("mgrctl", elid("kill"), "preset=basic\n", -9);
  host_.AnswerPrefix("mgrctl", elid("none"), "name=none\n");
  std::string list;
  Calls queries, applied;
  std::vector<std::string> unknown;
  for (int i = 0; i < 300; ++i) {
    const std::string kind = kinds[(i * i + i / 7) % 5];
    // Descending numbers: the list's order is not the order of the names.
    const std::string user = kind + std::to_string(9000 - i);
    list += "name=" + user + " active=on\n";
    queries.push_back(UserEdit(user));
    if (kind == std::string("fail") || kind == std::string("kill")) unknown.push_back(user);
    if (kind != "basic") continue;
    const std::string home = host_.Root() + "/home/" + user;
    std::filesystem::create_directories(home);
    host_.AddUser(user, home);
    for (auto& call : AppliedTo(user)) applied.push_back(call);
  }
  host_.Answer("mgrctl", {"-m", "ispmgr", "user"}, list);
  const Outcome o = Run(kSaveAndApply, "<doc></doc>");
  EXPECT_EQ(o.status, 0);
  std::sort(queries.begin(), queries.end());
  Calls want = kBasicQueries;
  want.push_back(kUserList);
  want.insert(want.end(), queries.begin(), queries.end());
  want.insert(want.end(), applied.begin(), applied.end());
  EXPECT_GT(applied.size(), 150u);
  // Those whose form query failed or was killed are not applied to, and
  // are named, in the order of the list.
  want.push_back(Notice("root", "Пресет basic не применён к " + Join(unknown, ", ") +
                                    ": не удалось узнать пресет пользователя"));
  EXPECT_EQ(GatheredCalls(), want);
  const std::vector<std::string> log = host_.LogLines();
  ASSERT_EQ(log.size(), 1 + unknown.size());
  for (size_t i = 0; i < unknown.size(); ++i) {
    EXPECT_NE(log[1 + i].find("\"args\":\"-m ispmgr user.edit elid=" + unknown[i] + "\""),
              std::string::npos)
        << i;
  }
}

TEST_F(PresetFormTest, OneNoticeNamesEveryUserWhoseRunsFailed) {
  host_.Answer("qxctl", {"delete-user"}, "", 1);
  host_.Answer("qxctl", {"set-user"}, "", 1);
  const Outcome o = Run({{"REQUEST_METHOD", "POST"},
                         {"PARAM_elid", "basic"},
                         {"PARAM_sok", "ok"},
                         {"PARAM_apply", "on"},
                         {"PARAM_qxfs", "off"},
                         {"PARAM_qxcputype", "Default"},
                         {"PARAM_qxmemtype", "Unlimited"}},
                        "<doc></doc>");
  EXPECT_EQ(o.status, 0);
  Calls want = kBasicQueries;
  want.push_back(kUserList);
  for (const char* user : {"web1", "web2", "web3", "web4", "web5"}) want.push_back(UserEdit(user));
  for (const std::string user : {"web1", "web3"}) {
    want.push_back({"zbrctl", "--disable", user});
    want.push_back({"qxctl", "delete-user", "--username=" + user});
    want.push_back(
        QxctlWriteCall("set-user", "--username=" + user, {{"qxmem", "--pmem=unlimited"}}, ""));
  }
  want.push_back(Notice("root", "Не удалось применить лимиты QX для web1, web3. " + kWeb5Unknown));
  EXPECT_EQ(GatheredCalls(), want);
}

TEST_F(PresetFormTest, NothingIsAppliedWithoutSaveAndApply) {
  struct Case {
    const char* what;
    Params params;
  } cases[] = {
      {"saved without apply", {{"PARAM_sok", "ok"}}},
      {"apply off", {{"PARAM_sok", "ok"}, {"PARAM_apply", "off"}}},
      {"apply yes", {{"PARAM_sok", "ok"}, {"PARAM_apply", "yes"}}},
      {"apply without save", {{"PARAM_apply", "on"}}},
      {"sok OK", {{"PARAM_sok", "OK"}, {"PARAM_apply", "on"}}},
  };
  for (const Case& c : cases) {
    Params params = {{"REQUEST_METHOD", "POST"}, {"PARAM_elid", "basic"},
                     {"PARAM_qxcputype", "Unlimited"}};
    params.insert(params.end(), c.params.begin(), c.params.end());
    const Outcome o = Run(params, "<doc></doc>");
    EXPECT_EQ(o.out, DocWith("", kListsAndTexts + kStartSliders)) << c.what;
    EXPECT_EQ(host_.Calls(), kBasicQueries) << c.what;
  }
}

TEST_F(PresetFormTest, ANewPresetGoesByTheNameItIsSavedUnder) {
  Params save = {{"REQUEST_METHOD", "POST"}, {"PARAM_sok", "ok"}, {"PARAM_apply", "on"}};
  for (const auto& p : LimitParams(EveryLimit("Unlimited"), "type")) save.push_back(p);
  auto unlimited = [](const std::string& user) {
    return QxctlWriteCall("set-user", "--username=" + user, {}, "--unlimited");
  };

  Params named = save;
  named.push_back({"PARAM_name", "basic"});
  Outcome o = Run(named, "<doc></doc>");
  EXPECT_EQ(o.out, DocWith("", kListsAndTexts + kStartSliders));
  Calls want = kNewQueries;
  want.push_back(kUserList);
  for (const char* user : {"web1", "web2", "web3", "web4", "web5"}) want.push_back(UserEdit(user));
  for (const char* user : {"web1", "web3"}) {
    want.push_back({"zbrctl", "--enable", user});
    want.push_back(unlimited(user));
  }
  want.push_back(Notice("root", kWeb5Unknown));
  EXPECT_EQ(GatheredCalls(), want);

  // Without a name there is no preset to go by: nobody is applied to,
  // not even the users without a preset.
  for (const Params& params : {save, Params{{"PARAM_name", ""}}}) {
    Params p = save;
    p.insert(p.end(), params.begin(), params.end());
    o = Run(p, "<doc></doc>");
    EXPECT_EQ(o.out, DocWith("", kListsAndTexts + kStartSliders));
    EXPECT_EQ(host_.Calls(), kNewQueries);
  }
}

TEST_F(PresetFormTest, AFailingOrMissingMgrctlAppliesToNobody) {
  const Params save = {{"REQUEST_METHOD", "POST"}, {"PARAM_elid", "basic"}, {"PARAM_sok", "ok"},
                       {"PARAM_apply", "on"}, {"PARAM_qxcputype", "Unlimited"}};
  // The user list fails: no user forms are read, and the operator is told.
  Prepare({.users_status = 1});
  Outcome o = Run(save, "<doc></doc>");
  EXPECT_EQ(o.out, DocWith("", kListsAndTexts + kStartSliders));
  Calls want = kBasicQueries;
  want.push_back(kUserList);
  want.push_back(Notice("root",
                        "Пресет basic не применён ни к одному пользователю: не удалось получить "
                        "список пользователей панели (mgrctl -m ispmgr user: exit status 1)"));
  EXPECT_EQ(host_.Calls(), want);
  const std::string mgrctl = host_.Path("/usr/local/mgr5/sbin/mgrctl");
  EXPECT_EQ(WithoutTime(host_.LogLines().back()),
            R"({"level":"ERROR","time":"T","msg":"command failed","program":")" + mgrctl +
                R"(","args":"-m ispmgr user","status":"exit status 1"})");

  // No mgrctl at all: the list fails, and so does the notice, both logged.
  std::filesystem::remove(mgrctl);
  std::filesystem::remove(host_.Path("/var/log/qxplugin.log"));
  o = Run(save, "<doc></doc>");
  EXPECT_EQ(o.out, DocWith("", kListsAndTexts + kStartSliders));
  EXPECT_EQ(host_.Calls(), kBasicQueries);
  const std::vector<std::string> log = host_.LogLines();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_NE(log[1].find(R"("args":"-m ispmgr user","status":"not started: No such file)"),
            std::string::npos);
  EXPECT_NE(log[2].find(R"("args":"-m notify notify.post user=root msg=Пресет basic не )"),
            std::string::npos);
}

TEST_F(PresetFormTest, ErrorDocumentsApplyNothing) {
  const Params save = {{"REQUEST_METHOD", "POST"}, {"PARAM_elid", "basic"}, {"PARAM_sok", "ok"},
                       {"PARAM_apply", "on"}, {"PARAM_qxcputype", "Unlimited"}};
  struct Case {
    const char* what;
    std::string doc;
    int listing_status;
    std::string text;
  } cases[] = {
      {"truncated document", "<doc><messages></messages><qxcpu>5", 0, "Error decoding XML"},
      {"malformed document", "<doc><qxcpu>5</qxmem></doc>", 0, "Error decoding XML"},
      {"not XML at all", "name=basic", 0, "Error decoding XML"},
      // The inner end tag closes the marked element; the outer one then
      // has nothing to close.
      {"a marked element holding its namesake",
       "<doc><field tervalion=\"yes\"><field></field></field></doc>", 0, "Error encoding XML"},
      {"unreadable listing", "<doc></doc>", 1, "QX user info get error"},
  };
  for (const Case& c : cases) {
    Prepare({.listing_status = c.listing_status});
    const Outcome o = Run(save, c.doc);
    EXPECT_EQ(o.status, 0) << c.what;
    EXPECT_EQ(o.out, ErrorAnswer(c.text)) << c.what;
    Calls want = kBasicQueries;
    want.push_back(Notice("root", c.text));
    EXPECT_EQ(host_.Calls(), want) << c.what;
  }
}

/// Runs PresetForm in this process, in debug mode, against a test host.
class PresetFormDebugTest : public InProcessTest {
 protected:
  PresetFormDebugTest() : InProcessTest(/*debug=*/true) {}
};

TEST_F(PresetFormDebugTest, PrintsTheNameOfEveryUserAppliedTo) {
  host_.Answer("zbrctl", {"--show-mode"}, "disabled by default\n");
  host_.Answer("zbrctl", {"--enable"}, "isolation on\n");
  host_.Answer("qxctl", {"list-user"}, kListing);
  host_.Answer("mgrctl", {"-m", "ispmgr", "user"}, "name=web1\nname=web2\nname=web3\n");
  host_.Answer("mgrctl", {"-m", "ispmgr", "user.edit", "elid=web2"}, "preset=pro\n");
  host_.Answer("mgrctl", {"-m", "ispmgr", "user.edit"}, "preset=basic\n");
  for (const char* user : {"web1", "web3"}) {
    const std::string home = host_.Root() + "/home/" + user;
    std::filesystem::create_directories(home);
    host_.AddUser(user, home);
  }
  EnvMap env;
  env.Set("REQUEST_METHOD", "POST");
  env.Set("PARAM_elid", "basic");
  env.Set("PARAM_sok", "ok");
  env.Set("PARAM_apply", "on");
  ::testing::internal::CaptureStdout();
  PresetForm("<doc></doc>", env);
  // ChangeIsolation prints what zbrctl --enable says; the name follows.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[isolation on]\nweb1\n[isolation on]\nweb3\n");
  EXPECT_EQ(env.Val("PARAM_elid"), "web3");
}

}  // namespace
}  // namespace qx::testing
