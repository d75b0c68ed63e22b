// The tools layer against fake tools: the exact argument vectors, the
// refusal of option-like values, and how failed runs read.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include "base/env_map.h"
#include "base/log.h"
#include "forms/error_document.h"
#include "forms/forms_phrases.h"
#include "test_host.h"
#include "tools/mgrctl.h"
#include "tools/qx_tools.h"

namespace qx::testing {
namespace {

using Calls = std::vector<std::vector<std::string>>;
using Lines = std::vector<std::string>;

using ToolsTest = InProcessTest;

TEST_F(ToolsTest, EachCallHasItsExactArgumentVector) {
  struct Case {
    std::function<void()> call;
    std::vector<std::string> want;
  } cases[] = {
      {[] { ZbrctlShowMode(); }, {"zbrctl", "--show-mode"}},
      {[] { ZbrctlShowUserStatus("web1"); }, {"zbrctl", "--show-user-status", "web1"}},
      {[] {
         ReadBuffer out(0);
         std::string_view json;
         std::string err;
         QxctlListUser(&out, &json, &err);
       },
       {"qxctl", "list-user", "--json", "--raw"}},
      {[] { QxctlDeleteUser("web1"); }, {"qxctl", "delete-user", "--username=web1"}},
      {[] { QxctlDeleteUser("-x"); }, {"qxctl", "delete-user", "--username=-x"}},
      {[] { QxctlWrite({"set", "--qxid=0", "", "--pmem=1M", "--unlimited"}); },
       {"qxctl", "set", "--qxid=0", "", "--pmem=1M", "--unlimited"}},
      {[] { ZbrctlSwitch(true, "web1"); }, {"zbrctl", "--enable", "web1"}},
      {[] { ZbrctlSwitch(false, "web1"); }, {"zbrctl", "--disable", "web1"}},
      {[] { ZbrctlToggleMode(); }, {"zbrctl", "--toggle-mode"}},
      {[] { ZbrctlRemount("web1"); }, {"zbrctl", "--remount", "web1"}},
      {[] { QxStats("today", "web1", "5"); },
       {"qx-stats", "--period=today", "--user", "web1", "--isp", "-m", "5"}},
      {[] { QxpsOverview(); }, {"qxps", "-s", "ID", "--ispmanager"}},
      {[] { QxpsContainer("1001"); }, {"qxps", "-p", "-s", "ID", "-u", "1001", "--ispmanager"}},
      {[] { SendErrorMsg("web1", "Ошибка; $(x)"); },
       {"mgrctl", "-m", "notify", "notify.post", "user=web1", "msg=Ошибка; $(x)", "level=danger"}},
      {[] { MgrctlExit(); }, {"mgrctl", "-m", "ispmgr", "exit"}},
      {[] { MgrctlUsers(); }, {"mgrctl", "-m", "ispmgr", "user"}},
      {[] { MgrctlUserEdit("web1"); }, {"mgrctl", "-m", "ispmgr", "user.edit", "elid=web1"}},
      {[] { MgrctlPresetEdit("p 1"); }, {"mgrctl", "-m", "ispmgr", "preset.edit", "elid=p 1"}},
      {[] { MgrctlWebdomains(); }, {"mgrctl", "-m", "ispmgr", "webdomain"}},
  };
  Calls want;
  for (const Case& c : cases) {
    c.call();
    want.push_back(c.want);
  }
  EXPECT_EQ(host_.Calls(), want);
}

TEST_F(ToolsTest, OptionLikeNamesAndIdsAreRefusedWithoutARun) {
  host_.Answer("zbrctl", {}, "ENABLED\n");
  host_.Answer("qx-stats", {}, "<row/>\n");
  host_.Answer("qxps", {}, "<elem>\n");
  EXPECT_FALSE(ZbrctlShowUserStatus("--help").ok());
  EXPECT_EQ(QxStats("today", "-root", "5"), Lines{""});
  EXPECT_EQ(QxStats("today", "web1", "--all"), Lines{""});
  EXPECT_EQ(OutputLines(QxpsContainer("-1")), Lines{""});
  const RunResult on = ZbrctlSwitch(true, "--all");
  const RunResult off = ZbrctlSwitch(false, "-x");
  const RunResult remount = ZbrctlRemount("-r");
  for (const RunResult* r : {&on, &off, &remount}) {
    EXPECT_FALSE(r->started);
    EXPECT_FALSE(r->ok());
  }
  EXPECT_EQ(host_.Calls(), Calls{});
}

TEST_F(ToolsTest, FailedRunsReadAsOneEmptyLine) {
  host_.Answer("qxps", {"-s"}, "<doc>\n\n<row/>\n", 0);
  host_.Answer("qxps", {"-p"}, "<elem>\n", 3);
  host_.Answer("qx-stats", {}, "<row/>\n", -9);
  EXPECT_EQ(OutputLines(QxpsOverview()), (Lines{"<doc>", "", "<row/>"}));
  EXPECT_EQ(OutputLines(QxpsContainer("7")), Lines{""});
  EXPECT_EQ(QxStats("today", "web1", "5"), Lines{""});

  const RunResult deleted = QxctlDeleteUser("web1");  // no rule: silent, status 0
  EXPECT_TRUE(deleted.ok());

  unlink(host_.Path("/usr/sbin/qxps").c_str());
  EXPECT_EQ(OutputLines(QxpsOverview()), Lines{""});
  host_.WriteFile("/usr/sbin/qxps", "#!/bin/sh\necho hi\n");  // not executable
  EXPECT_EQ(OutputLines(QxpsOverview()), Lines{""});
  const RunResult missing = RunProgram(host_.Path("/usr/sbin/nothing"), {});
  EXPECT_FALSE(missing.started);
}

TEST_F(ToolsTest, MegabytesOfOutputArriveWhole) {
  const std::string row(1000, 'x');
  std::string out;
  for (int i = 0; i < 4000; ++i) out += row + "\n";
  host_.Answer("qxps", {}, out);
  const Lines lines = OutputLines(QxpsOverview());
  ASSERT_EQ(lines.size(), 4000u);
  EXPECT_EQ(lines.back(), row);
}

TEST_F(ToolsTest, GlobalErrorNotifiesPrintsLogsAndReturnsTheDocument) {
  std::string err;
  ASSERT_TRUE(OpenLog(host_.Path("/var/log/qxplugin.log"), &err)) << err;
  for (const char* user : {"", "web1"}) {
    EnvMap env;
    if (*user) env.Set("AUTH_USER", user);
    ::testing::internal::CaptureStderr();
    const std::string doc = GlobalError(env, FormsPhrase::kUserInfoError);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "QX user info get error\n");
    EXPECT_EQ(doc, ErrorDocument("QX user info get error", Lang::kRu));
  }
  CloseLog();
  EXPECT_EQ(host_.Calls(), (Calls{Notice("root", "QX user info get error"),
                                  Notice("web1", "QX user info get error")}));
  const Lines log = host_.LogLines();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(WithoutTime(log[0]),
            "{\"level\":\"ERROR\",\"time\":\"T\",\"msg\":\"GLOBAL ERROR:\","
            "\"msg\":\"QX user info get error\"}");
}

TEST_F(ToolsTest, GlobalErrorSpeaksThePanelsLanguageButLogsUntranslated) {
  std::string err;
  ASSERT_TRUE(OpenLog(host_.Path("/var/log/qxplugin.log"), &err)) << err;
  EnvMap env;
  env.Set("AUTH_USER", "web1");
  env.lang = Lang::kEn;
  ::testing::internal::CaptureStderr();
  const std::string doc = GlobalError(env, FormsPhrase::kNotInitialised);
  const std::string russian = "Ошибка: не настроен плагин QX. Выполните qx-isp-plugin --init";
  const std::string english = "The QX plugin is not set up. Run qx-isp-plugin -init.";
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), russian + "\n");
  CloseLog();
  EXPECT_EQ(doc, ErrorDocument(english, Lang::kEn));
  EXPECT_FALSE(HasCyrillic(doc)) << doc;
  EXPECT_EQ(host_.Calls(), Calls{Notice("web1", english)});
  const Lines log = host_.LogLines();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(WithoutTime(log[0]), "{\"level\":\"ERROR\",\"time\":\"T\",\"msg\":\"GLOBAL ERROR:\","
                                 "\"msg\":\"" + russian + "\"}");
}

}  // namespace
}  // namespace qx::testing
