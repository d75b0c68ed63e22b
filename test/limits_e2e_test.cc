// The limits block against fake tools: what ReadUserLimits asks the tools
// and makes of their answers, and the exact runs of ChangeLimits and
// ChangeIsolation, with their log entries, the failures they report and the
// notice of them.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "base/env_map.h"
#include "base/log.h"
#include "base/options.h"
#include "base/text.h"
#include "forms/forms_phrases.h"
#include "limits/apply.h"
#include "limits/named_limits_for_test.h"
#include "limits/user_limits.h"
#include "test_host.h"

namespace qx::testing {
namespace {

using Calls = std::vector<std::vector<std::string>>;
using Lines = std::vector<std::string>;
using Params = std::vector<std::pair<std::string, std::string>>;

/// Points this process's host, PATH, QX_ROOT and log at a fresh test host.
class LimitsTest : public InProcessTest {
 protected:
  // The base set-up goes first because the log lies inside the tree of host_. A log that cannot be
  // opened is a fatal failure here, so the test body is then not run.
  void SetUp() override {
    InProcessTest::SetUp();
    std::string err;
    ASSERT_TRUE(OpenLog(host_.Path("/var/log/qxplugin.log"), &err)) << err;
  }
  // Undoes SetUp in reverse: the log is closed while the test host it lies in is still set up.
  void TearDown() override {
    CloseLog();
    InProcessTest::TearDown();
  }

  /// The calls recorded so far, forgotten afterwards.
  Calls TakeCalls() {
    // The calls are copied before their file is removed, so a second TakeCalls gives only what ran
    // in between. Removing a file that is not there just returns false, so taking calls when none
    // were recorded is fine.
    const Calls calls = host_.Calls();
    std::filesystem::remove(host_.Root() + "/calls");
    return calls;
  }
  /// The log without times, and with the test host's root taken out of
  /// the program paths.
  Lines Log() {
    Lines lines;
    for (std::string line : host_.LogLines()) {
      // A line may hold the root more than once, so the search starts again after each cut until
      // none is left. The root must not be empty: an empty text is found at every pass and the
      // loop would not end.
      for (size_t at; (at = line.find(host_.Root())) != std::string::npos;)
        line.erase(at, host_.Root().size());
      // The time differs from run to run; the expected lines have "T" in its place.
      lines.push_back(WithoutTime(line));
    }
    return lines;
  }
};

EnvMap Env(const Params& params) {
  EnvMap env;
  for (const auto& [k, v] : params) env.Set(k, v);
  return env;
}

/// ReadUserLimits(name): nothing when it fails, which must give a reason.
std::optional<UserLimits> ReadInfo(const std::string& name) {
  UserLimits info;
  std::string err;
  // A record is handed out only after a successful read, so a half-filled one cannot reach a test.
  // The check of the reason is not fatal: the caller still gets nothing and decides itself whether
  // that is expected.
  if (ReadUserLimits(name, &info, &err)) return info;
  EXPECT_NE(err, "") << name;
  return std::nullopt;
}

const std::vector<std::string> kDeleteWeb1 = {"qxctl", "delete-user", "--username=web1"};

// The cases show how an answer is matched: case does not count, and blanks around the whole output
// do not count, but a blank at the end of the first line does if more lines follow. So "disabled
// \nnext" is neither word and the user falls back to the default mode, which is on in one case and
// off in the other.
TEST_F(LimitsTest, IsolationStatusFromZbrctl) {
  struct Case {
    std::string mode;
    int mode_status;
    std::string user;
    int user_status;
    // The expected isolated_by_default and isolated. They are independent: a user's own "enabled"
    // holds even where the default mode is off or could not be read.
    bool system, own;
  } cases[] = {
      {"Enabled by default\n", 0, "enabled\n", 0, true, true},
      {"  ENABLED BY DEFAULT\nnext\n", 0, "\n DISABLED\n", 0, true, false},  // first line
      {"enabled by default \nnext\n", 0, "disabled \nnext\n", 0, false, false},  // its blanks stay
      {"enabled by default\n", 0, "disabled \nnext\n", 0, true, true},
      {"disabled by default\n", 0, "Enabled\n", 0, false, true},
      {"enabled by default\n", 0, "unknown user\n", 0, true, true},   // the default mode applies
      {"enabled by default\n", 0, "disabled\n", 2, true, true},       // failed run: likewise
      {"enabled by default\n", 0, "", -9, true, true},
      {"enabled by default\n", 1, "enabled\n", 0, false, true},      // failed run: off
      {"enabled by defaults\n", 0, "enabled!\n", 0, false, false},
  };
  for (const Case& c : cases) {
    // Each case has a host of its own, so no answer of an earlier case can match a call of this
    // one.
    TestHost host;
    Use(host);
    host.Answer("zbrctl", {"--show-mode"}, c.mode, c.mode_status);
    host.Answer("zbrctl", {"--show-user-status"}, c.user, c.user_status);
    // The listing has to be readable, or ReadUserLimits would fail as a whole and the isolation
    // fields could not be looked at. An empty object is enough for that.
    host.Answer("qxctl", {}, "{}");
    const std::optional<UserLimits> info = ReadInfo("web1");
    ASSERT_TRUE(info) << c.mode << c.user;
    EXPECT_EQ(info->isolated_by_default, c.system) << c.mode << "|" << c.user;
    EXPECT_EQ(info->isolated, c.own) << c.mode << "|" << c.user;
  }
}

TEST_F(LimitsTest, ReadUserLimitsAsksInOrderAndReadsTheListing) {
  host_.Answer("zbrctl", {"--show-mode"}, "enabled by default\n");
  host_.Answer("zbrctl", {"--show-user-status"}, "disabled\n");
  // The lines are joined without a separator, even inside a text.
  host_.Answer("qxctl", {"list-user"},
               R"({"err":"","data":[
  {"Id":0,"Cpu":200,"Pmem":1073741824,"Smem":0,"Nproc":64,"Uname":"default"},
  {"Id":3,"Cpu":50,"Pmem":536870912,"Smem":100,"Nproc":-1,"Uname":"we
b1"}
]}
)");
  const std::optional<UserLimits> info = ReadInfo("web1");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->user_name, "web1");
  EXPECT_TRUE(info->user_found);
  // The values stand in the order Cpu, Pmem, Smem, Nproc. Memory comes in bytes and is kept in
  // units of 1048576: 536870912 becomes 512, and the 100 bytes of Smem become 1, rounded up and
  // not down to 0. The -1 is kept as it is. That the record is found at all shows the line break
  // inside "web1" was dropped.
  EXPECT_EQ(info->own, (LimitValues{50, 512, 1, -1}));
  EXPECT_EQ(info->defaults, (LimitValues{200, 1024, 0, 64}));
  EXPECT_TRUE(info->isolated_by_default);
  EXPECT_FALSE(info->isolated);
  EXPECT_EQ(TakeCalls(), (Calls{{"zbrctl", "--show-mode"},
                                {"zbrctl", "--show-user-status", "web1"},
                                {"qxctl", "list-user", "--json", "--raw"}}));

  // An empty name asks no user status and takes the default mode.
  const std::optional<UserLimits> defaults = ReadInfo("");
  ASSERT_TRUE(defaults);
  // The fake zbrctl would answer "disabled" to a status question, so a true value here can only
  // come from the default mode.
  EXPECT_TRUE(defaults->isolated);
  EXPECT_FALSE(defaults->user_found);
  // The defaults are read from the listing even when no user is named.
  EXPECT_EQ(defaults->defaults[0], 200);
  EXPECT_EQ(TakeCalls(),
            (Calls{{"zbrctl", "--show-mode"}, {"qxctl", "list-user", "--json", "--raw"}}));
}

// A listing is refused as a whole, not record by record. In the first two cases the text itself is
// readable and the exit status alone decides. One fraction spoils the listing, and two objects,
// once their lines are joined, read "{}{}", which is not one JSON value.
TEST_F(LimitsTest, UnreadableListingGivesNoRecord) {
  struct Case {
    const char* what;
    std::string output;
    int status;
  } cases[] = {
      {"listing of a failed run", "{\"data\":[]}", 1},
      {"killed", "{\"data\":[]}", -15},
      {"fraction", "{\"data\":[{\"Uname\":\"web1\",\"Cpu\":0.5}]}", 0},
      {"no output", "", 0},
      {"two objects", "{}\n{}\n", 0},
  };
  for (const Case& c : cases) {
    TestHost host;
    Use(host);
    host.Answer("qxctl", {}, c.output, c.status);
    EXPECT_FALSE(ReadInfo("web1")) << c.what;
  }
  // No qxctl at all.
  Use(host_);
  std::filesystem::remove(host_.Path("/usr/sbin/qxctl"));
  // PATH is narrowed to the test host's folder and one that does not exist, so a qxctl installed
  // on the machine cannot stand in for the removed one.
  setenv("PATH", (host_.Root() + "/usr/sbin:/nonexistent").c_str(), 1);
  EXPECT_FALSE(ReadInfo("web1"));

  // An empty listing is readable: nothing found, every limit 0.
  host_.Answer("qxctl", {}, "{\"data\":[]}");
  // Puts the fake tool back under its name. The link can be made only because the old file was
  // removed above; create_symlink throws if the path exists.
  std::filesystem::create_symlink(QX_FAKE_TOOL_BIN, host_.Path("/usr/sbin/qxctl"));
  const std::optional<UserLimits> info = ReadInfo("web1");
  ASSERT_TRUE(info);
  EXPECT_FALSE(info->user_found);
  EXPECT_EQ(info->own, LimitValues{});
  EXPECT_EQ(info->defaults, LimitValues{});
}

// The cases of the write itself are LimitRunsFor's (apply_test.cc); these
// show that ChangeLimits runs them: the reset first, then the write.
TEST_F(LimitsTest, ChangeLimitsRunsTheResetAndTheWrite) {
  struct Case {
    const char* what;
    std::string elid;
    // The type chosen for each limit; LimitParams turns it into parameters such as
    // PARAM_qxcputype.
    NamedLimits types;  // not submitted where not named
    Calls want;
  } cases[] = {
      {"all custom", "web1", EveryLimit("Custom"),
       {QxctlWriteCall("set-user", "--username=web1", SampleCustomArgs(), "--force-save")}},
      {"a mixture with a default resets first", "web1",
       {{"qxcpu", "Custom"}, {"qxmem", "Unlimited"}, {"qxswap", "Default"}, {"qxproc", "Custom"}},
       {kDeleteWeb1,
        QxctlWriteCall("set-user", "--username=web1",
                       {{"qxcpu", "--cpu=50%"}, {"qxmem", "--pmem=unlimited"},
                        {"qxproc", "--nproc=100"}},
                       "")}},
      {"defaults: all unlimited, no reset", "default", EveryLimit("Unlimited"),
       {QxctlWriteCall("set", "--qxid=0", {}, "--unlimited")}},
      {"no record name", "", {{"qxcpu", "Default"}, {"qxmem", "Custom"}},
       {{"qxctl", "delete-user", "--username="},
        QxctlWriteCall("set-user", "--username=", {{"qxmem", "--pmem=512M"}}, "")}},
  };
  for (const Case& c : cases) {
    // The sample values are submitted in every case, whatever the types say. Only "Custom" brings
    // a value into the arguments: with qxmem "Unlimited" the write says --pmem=unlimited although
    // a number was submitted too.
    EnvMap env = Env(LimitParams(SampleValues(), ""));
    env.Set("PARAM_elid", c.elid);
    for (const auto& [name, value] : LimitParams(c.types, "type")) env.Set(name, value);
    FailureNotice notice(Lang::kRu);
    ChangeLimits(env, &notice);
    // The whole list is compared, so both the order and the absence of further runs are checked.
    // In the mixture, qxswap is "Default": it causes the reset and is then left out of the write.
    // The record "default" is written with "set --qxid=0" in place of "set-user".
    EXPECT_EQ(TakeCalls(), c.want) << c.what;
    EXPECT_EQ(notice.Text(), "") << c.what;
  }
  // Runs that succeed leave no log entry.
  EXPECT_EQ(Log(), Lines{});
}

TEST_F(LimitsTest, ChangeLimitsPassesSliderValuesUnchanged) {
  // PARAM_qxproc is not submitted.
  NamedLimits values =
      Merged(SampleValues(), {{"qxcpu", ""}, {"qxmem", "-5"}, {"qxswap", "1.5 G"}});
  // The type of qxproc is still "Custom" below, so the limit is written with an empty value,
  // "--nproc=", and is not skipped.
  values.erase("qxproc");
  EnvMap env = Env(LimitParams(values, ""));
  env.Set("PARAM_elid", "web 1");
  for (const auto& [name, value] : LimitParams(EveryLimit("Custom"), "type")) env.Set(name, value);
  FailureNotice notice(Lang::kRu);
  ChangeLimits(env, &notice);
  // The unit is put after whatever text was submitted: an empty value gives "--cpu=%", "-5" gives
  // "--pmem=-5M" and "1.5 G" gives "--smem=1.5 GM". The user name with a blank likewise stays one
  // argument.
  const NamedLimits args = {{"qxcpu", "--cpu=%"},
                            {"qxmem", "--pmem=-5M"},
                            {"qxswap", "--smem=1.5 GM"},
                            {"qxproc", "--nproc="}};
  EXPECT_EQ(TakeCalls(), (Calls{QxctlWriteCall("set-user", "--username=web 1",
                                               Merged(SampleCustomArgs(), args), "--force-save")}));
}

TEST_F(LimitsTest, ChangeIsolationSwitchesKnownUsersWithAHome) {
  // The switch is run only for a user found in the database whose home exists, so both are set up
  // first.
  const std::string home = host_.Root() + "/home/web1";
  std::filesystem::create_directories(home);
  host_.AddUser("web1", home);
  struct Case {
    Params params;
    std::vector<std::string> want;
  } cases[] = {
      {{{"PARAM_qxfs", "off"}}, {"zbrctl", "--disable", "web1"}},
      {{{"PARAM_qxfs", "on"}}, {"zbrctl", "--enable", "web1"}},
      {{}, {"zbrctl", "--enable", "web1"}},
      {{{"PARAM_qxfs", "OFF"}}, {"zbrctl", "--enable", "web1"}},
      {{{"PARAM_qxfs", ""}}, {"zbrctl", "--enable", "web1"}},
  };
  FailureNotice notice(Lang::kRu);
  for (Case& c : cases) {
    // Only the exact text "off" disables. A missing, empty or upper-case value enables, so a form
    // that does not submit the field turns isolation on.
    EnvMap env = Env(c.params);
    env.Set("PARAM_elid", "web1");
    ChangeIsolation(env, &notice);
    EXPECT_EQ(TakeCalls(), Calls{c.want});
  }
  EXPECT_EQ(Log(), Lines{});
  EXPECT_EQ(notice.Text(), "");
}

TEST_F(LimitsTest, ChangeIsolationLogsUnknownUsersAndMissingHomes) {
  host_.AddUser("gone", host_.Root() + "/home/gone");
  // The path goes through a regular file, so looking it up fails with "not a directory" and not
  // with "no such file". Only a home known to be missing stops the switch; this other failure does
  // not.
  host_.AddUser("odd", host_.Path("/etc/passwd") + "/sub");  // not a directory: goes on
  FailureNotice notice(Lang::kRu);
  for (const char* user : {"nobody", "gone", "odd"}) {
    EnvMap env = Env({{"PARAM_elid", user}, {"PARAM_qxfs", "off"}});
    ChangeIsolation(env, &notice);
  }
  // All three requests ask for "off", but the unknown user and the one without a home are stopped
  // before any tool is run.
  EXPECT_EQ(TakeCalls(), (Calls{{"zbrctl", "--disable", "odd"}}));
  // Users that are passed over are logged as errors but not reported to the person who made the
  // request.
  EXPECT_EQ(notice.Text(), "");
  EXPECT_EQ(Log(), (Lines{
                       R"({"level":"ERROR","time":"T","msg":"Ошибка при поиске пользователя",)"
                       R"("username":"nobody","error":"user: unknown user nobody"})",
                       R"({"level":"ERROR","time":"T",)"
                       R"("msg":"Домашний каталог пользователя не существует",)"
                       R"("username":"gone","homeDir":"/home/gone"})",
                   }));
}

TEST_F(LimitsTest, ChangeIsolationPrintsTheEnableOutputInDebugMode) {
  // The home is the test host's root, a folder that exists, so the check of the home lets both
  // users through.
  host_.AddUser("web1", host_.Root());
  host_.AddUser("web2", host_.Root());
  host_.Answer("zbrctl", {"--enable", "web2"}, "ignored\n", 1);
  // The output is split into lines that are joined with one blank and put in brackets. The empty
  // line in the middle therefore shows as two blanks: "[Zembra enabled  for web1]".
  host_.Answer("zbrctl", {"--enable"}, "Zembra enabled\n\nfor web1\n");
  host_.Answer("zbrctl", {"--disable"}, "Zembra disabled\n");
  struct Case {
    bool debug;
    const char* user;
    const char* qxfs;
    std::string printed;
  } cases[] = {
      {true, "web1", "on", "[Zembra enabled  for web1]\n"},
      {true, "web2", "on", "[]\n"},  // a failed run reads as one empty line
      {true, "web1", "off", ""},
      {false, "web1", "on", ""},
  };
  for (const Case& c : cases) {
    // The options hold for the whole process. The last case has debug off, so that is the state
    // the loop leaves behind.
    SetOptions(Options{.debug = c.debug});
    EnvMap env = Env({{"PARAM_elid", c.user}, {"PARAM_qxfs", c.qxfs}});
    ::testing::internal::CaptureStdout();
    FailureNotice notice(Lang::kRu);
    ChangeIsolation(env, &notice);
    // Reading the captured text also ends the capture, so each case has to reach this line before
    // the next one starts capturing.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed) << c.debug << c.user << c.qxfs;
  }
}

TEST_F(LimitsTest, ChangeIsolationReportsAnUnreadableUserDatabase) {
  // A folder in place of the file makes the database unreadable, which is not the same as a user
  // who is not in it: here nothing is known about the user, so no tool is run and, unlike for an
  // unknown user, the notice reports it.
  std::filesystem::remove(host_.Path("/etc/passwd"));
  std::filesystem::create_directories(host_.Path("/etc/passwd"));  // reads fail
  FailureNotice notice(Lang::kRu);
  ChangeIsolation(Env({{"PARAM_elid", "web1"}, {"PARAM_qxfs", "off"}}), &notice);
  EXPECT_EQ(TakeCalls(), Calls{});
  EXPECT_EQ(Log(), (Lines{R"({"level":"ERROR","time":"T","msg":"user database cannot be read",)"
                          R"("username":"web1","error":"/etc/passwd is a directory, not a )"
                          R"(regular file"})"}));
  // The notice keeps the full path with the test host's root, while Log() cuts the root out, so
  // the same error reads differently in the two checks.
  EXPECT_EQ(notice.Text(), "Изоляция Zembra для web1 не изменена: не удалось прочитать базу "
                           "пользователей (" + host_.Path("/etc/passwd") +
                               " is a directory, not a regular file)");
}

TEST_F(LimitsTest, FailedRunsAreLoggedAndReportedRemovalsThatRanOnlyLogged) {
  host_.AddUser("web1", host_.Root());
  host_.AddUser("web2", host_.Root());
  // An answer holds for calls that begin with its arguments, so this one fails the reset of every
  // user, while the next two hit one user each. A negative status stands for the signal that ended
  // the run: -9 is logged as "signal: Killed".
  host_.Answer("qxctl", {"delete-user"}, "", 1);
  host_.Answer("qxctl", {"set-user", "--username=web2"}, "", -9);
  host_.Answer("zbrctl", {"--enable", "web1"}, "", 3);

  // One request applies to two users (as the preset form does): the
  // isolation switch and the reset of web1 fail, the reset of web2 fails
  // and its write is killed. The failed resets are not reported.
  EnvMap env = Env({{"AUTH_USER", "admin"}, {"PARAM_qxfs", "on"}, {"PARAM_qxcputype", "Default"},
                    {"PARAM_qxmemtype", "Custom"}, {"PARAM_qxmem", "512"}});
  // One notice serves both users and is sent once after the loop, so the request leads to a single
  // message however many runs failed.
  FailureNotice notice(Lang::kRu);
  for (const char* user : {"web1", "web2"}) {
    env.Set("PARAM_elid", user);
    ChangeIsolation(env, &notice);
    ChangeLimits(env, &notice);
  }
  notice.Send(env);
  const NamedLimits mem = {{"qxmem", "--pmem=512M"}};
  const std::vector<std::string> web2_write =
      QxctlWriteCall("set-user", "--username=web2", mem, "");
  // A failed reset does not hold back the write that follows it. In the notice the limits come
  // before the isolation switch although the switch failed first, and web1 is not named for its
  // limits because its write succeeded.
  EXPECT_EQ(TakeCalls(),
            (Calls{{"zbrctl", "--enable", "web1"},
                   {"qxctl", "delete-user", "--username=web1"},
                   QxctlWriteCall("set-user", "--username=web1", mem, ""),
                   {"zbrctl", "--enable", "web2"},
                   {"qxctl", "delete-user", "--username=web2"},
                   web2_write,
                   Notice("admin", "Не удалось применить лимиты QX для web2. Переключатель "
                                   "изоляции Zembra для web1 не применён")}));
  // The level tells the two kinds of failure apart: a removal that ran and ended with a non-zero
  // status is INFO, other failed runs are ERROR.
  const std::string error = R"({"level":"ERROR","time":"T","msg":"limits tool failed",)";
  const std::string info = R"({"level":"INFO","time":"T","msg":"limits tool failed",)";
  EXPECT_EQ(
      Log(),
      (Lines{error +
                 R"("program":"/usr/sbin/zbrctl","args":"--enable web1","status":"exit status 3"})",
             info + R"("program":"/usr/sbin/qxctl","args":"delete-user --username=web1",)"
                    R"("status":"exit status 1"})",
             info + R"("program":"/usr/sbin/qxctl","args":"delete-user --username=web2",)"
                    R"("status":"exit status 1"})",
             error + R"("program":"/usr/sbin/qxctl","args":")" +
                 Join({web2_write.begin() + 1, web2_write.end()}, " ") +
                 R"(","status":"signal: Killed"})"}));

  // The removal that every type "Default" writes is not reported either.
  EnvMap all_default = Env(LimitParams(EveryLimit("Default"), "type"));
  // With every type "Default" the reset is followed by a write that is itself a delete-user. Both
  // end with status 1 here, and the notice stays empty for both.
  all_default.Set("PARAM_elid", "web1");
  FailureNotice quiet(Lang::kRu);
  ChangeLimits(all_default, &quiet);
  EXPECT_EQ(quiet.Text(), "");
  EXPECT_EQ(TakeCalls(),
            (Calls{kDeleteWeb1, QxctlWriteCall("delete-user", "--username=web1", {}, "")}));
}

TEST_F(LimitsTest, EachFailureNoticeNamesWhatFailed) {
  // Each case is a user of its own, so that its failing run is its alone.
  struct Case {
    const char* user;
    const char* qxfs;
    std::vector<std::pair<std::string, std::vector<std::string>>> failing;
    // The keys are views of string literals, which live as long as the program, so the map may
    // hold them without copying.
    std::map<std::string_view, std::string> want;  // by language code
  } cases[] = {
      {"sw1", "on", {{"zbrctl", {"--enable", "sw1"}}},
       {{"ru", "Переключатель изоляции Zembra для sw1 не применён"},
        {"en", "The Zembra isolation switch for sw1 was not applied."}}},
      {"sw2", "off", {{"zbrctl", {"--disable", "sw2"}}},
       {{"ru", "Переключатель изоляции Zembra для sw2 не применён"},
        {"en", "The Zembra isolation switch for sw2 was not applied."}}},
      {"lim1", "on", {{"qxctl", {"set-user", "--username=lim1"}}},
       {{"ru", "Не удалось применить лимиты QX для lim1"},
        {"en", "Could not apply the QX limits to lim1."}}},
      {"both1", "off",
       {{"zbrctl", {"--disable", "both1"}}, {"qxctl", {"set-user", "--username=both1"}}},
       {{"ru", "Не удалось применить лимиты QX для both1. Переключатель изоляции Zembra для both1 "
               "не применён"},
        {"en", "Could not apply the QX limits to both1. The Zembra isolation switch for both1 was "
               "not applied."}}},
  };
  for (const Case& c : cases) {
    host_.AddUser(c.user, host_.Root());
    for (const auto& [tool, args] : c.failing) host_.Answer(tool, args, "", 3);
    // One "Custom" limit and no "Default" means a single write and no reset, so the only runs are
    // the switch and the write, and each case decides which of them fail.
    const EnvMap env = Env({{"PARAM_elid", c.user}, {"PARAM_qxfs", c.qxfs},
                            {"PARAM_qxcputype", "Custom"}, {"PARAM_qxcpu", "50"}});
    // Both changes are run again for each language, because a notice is bound to its language when
    // it is made.
    for (const Lang lang : Lang::All()) {
      SCOPED_TRACE(std::string(c.user) + " " + std::string(LangCode(lang)));
      FailureNotice notice(lang);
      ChangeIsolation(env, &notice);
      ChangeLimits(env, &notice);
      // A language without an expected text stops the test here with its code in the trace; at()
      // below would throw instead.
      ASSERT_TRUE(c.want.contains(LangCode(lang)));
      // The two languages are punctuated differently: Russian sentences are joined with ". " and
      // the last has no full stop, while each English sentence ends with one.
      EXPECT_EQ(notice.Text(), c.want.at(LangCode(lang)));
    }
  }
}

TEST_F(LimitsTest, RemovalsKilledOrNotStartedAreReported) {
  // A reset killed by a signal, then one whose tool cannot be started: the
  // old limits stay, which is no harmless "no such record".
  host_.Answer("qxctl", {"delete-user"}, "", -9);
  // The "Default" limit calls for the reset and the "Unlimited" one for a write after it, so both
  // kinds of run take place.
  EnvMap env = Env({{"PARAM_elid", "web1"}, {"PARAM_qxcputype", "Default"},
                    {"PARAM_qxmemtype", "Unlimited"}});
  FailureNotice notice(Lang::kRu);
  ChangeLimits(env, &notice);
  EXPECT_EQ(notice.Text(), "Не удалось применить лимиты QX для web1");
  ASSERT_FALSE(Log().empty());
  EXPECT_EQ(Log().front(), R"({"level":"ERROR","time":"T","msg":"limits tool failed",)"
                           R"("program":"/usr/sbin/qxctl","args":"delete-user --username=web1",)"
                           R"("status":"signal: Killed"})");

  std::filesystem::remove(host_.Path("/usr/sbin/qxctl"));
  FailureNotice missing(Lang::kRu);
  ChangeLimits(env, &missing);
  EXPECT_EQ(missing.Text(), "Не удалось применить лимиты QX для web1");
  // The log is not emptied between the two parts: the first entry is the killed reset from above,
  // the other two are the reset and the write that could not be started. Entry 1 is therefore the
  // second reset.
  ASSERT_EQ(Log().size(), 3u);
  EXPECT_EQ(Log()[1], R"({"level":"ERROR","time":"T","msg":"limits tool failed",)"
                      R"("program":"/usr/sbin/qxctl","args":"delete-user --username=web1",)"
                      R"("status":"not started: No such file or directory"})");
}

TEST_F(LimitsTest, FailureNoticeGoesToRootWithoutAnActingUserAndNamesTheRecord) {
  host_.Answer("qxctl", {}, "", 2);
  // There is no AUTH_USER, so the notice goes to root. No type is submitted either, yet the write
  // is still run, without any limit arguments.
  EnvMap env = Env({{"PARAM_elid", "default"}});
  // In the language of the request.
  const std::pair<Lang, const char*> cases[] = {
      {Lang::kRu, "Не удалось применить лимиты QX для default. Не удалось перемонтировать "
                  "файловую систему web1 (exit status 1)"},
      {Lang::kEn, "Could not apply the default QX limits. Could not remount the file system of "
                  "web1 (exit status 1)."},
  };
  for (const auto& [lang, text] : cases) {
    FailureNotice notice(lang);
    ChangeLimits(env, &notice);
    // A failure from another part of the program joins the same notice and comes after the limits.
    // Its second value, the status, is shown in brackets.
    notice.Add(FormsPhrase::kRemountFailed, {"web1", "exit status 1"});
    notice.Send(env);
    EXPECT_EQ(TakeCalls(),
              (Calls{QxctlWriteCall("set", "--qxid=0", {}, ""), Notice("root", text)}));
  }

  // Nothing failed: nobody is told.
  FailureNotice nothing(Lang::kRu);
  nothing.Send(env);
  EXPECT_EQ(TakeCalls(), Calls{});

  // A user name the tools layer refuses starts nothing, and that fails too.
  host_.AddUser("-x", host_.Root());
  EnvMap refused = Env({{"AUTH_USER", "admin"}, {"PARAM_elid", "-x"}});
  FailureNotice refusal(Lang::kRu);
  ChangeIsolation(refused, &refusal);
  EXPECT_EQ(refusal.Text(), "Переключатель изоляции Zembra для -x не применён");
  EXPECT_EQ(TakeCalls(), Calls{});
  // The failed writes above have left entries of their own, so only the last one is looked at.
  EXPECT_EQ(Log().back(), R"({"level":"ERROR","time":"T","msg":"limits tool failed",)"
                          R"("program":"/usr/sbin/zbrctl","args":"--enable -x",)"
                          R"("status":"not started: refused argument -x"})");
}

}  // namespace
}  // namespace qx::testing
