// The plugin's own pages served end to end against fake tools: the
// statistics list, the usage report and the active container list.
#include <gtest/gtest.h>

#include "test_host.h"

namespace qx::testing {
namespace {

using Calls = std::vector<std::vector<std::string>>;
using Env = std::vector<std::pair<std::string, std::string>>;

/// The panel's document; the pages build their own.
const char kPanelDoc[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><doc lang=\"ru\" func=\"showuserstats\">"
    "<metadata name=\"showuserstats\" type=\"report\"></metadata></doc>";

/// A request for `action` by `user` at access level `level`, plus `env`.
Request Page(const char* action, const char* user, const char* level, Env env = {}) {
  // The three identity variables go in front, and the case's own follow in the order given. Since
  // `env` was taken by value, inserting here does not touch the table of cases it came from.
  env.insert(env.begin(), {{"ACTION_NAME", action}, {"AUTH_USER", user}, {"AUTH_LEVEL", level}});
  Request req;
  req.env = std::move(env);
  // The document on stdin is the same for each action and names showuserstats. A page the plugin
  // builds differs from it even for showuserstats, because the built metadata tag goes on with
  // firstrun="yes" where this one ends. That lets a test tell a served page from the panel's
  // document handed back.
  req.stdin_doc = kPanelDoc;
  return req;
}

// --- showstatqx ---------------------------------------------------------

const char kStatListHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><doc lang=\"ru\" func=\"showstatqx\">"
    "<metadata name=\"journal\" type=\"list\" key=\"user\" mgr=\"core\"><toolbar>"
    "<toolbtn func=\"showuserstats\" type=\"edit\" img=\"t-editlist\" nogroupedit=\"yes\" "
    "name=\"edit\" default=\"yes\" notext=\"yes\"></toolbtn>"
    "<!-- <toolbtn func=\"journal.stat\" type=\"list\" img=\"t-credit\" name=\"report\">"
    "</toolbtn> -->"
    "<toolbtn func=\"journal.filter\" type=\"new\" img=\"t-filter\" name=\"filter\"></toolbtn>"
    "</toolbar><coldata>"
    "<col name=\"user\" type=\"data\" sort=\"alpha\" fastfilter=\"yes\"></col>"
    "<col name=\"fullname\" type=\"data\" sort=\"alpha\" fastfilter=\"yes\"></col>"
    "<col name=\"active\" type=\"data\" sort=\"alpha\" fastfilter=\"yes\"></col>"
    "<!-- <col name=\"fails\" type=\"data\" sort=\"digit\"></col>"
    "<col name=\"danger\" type=\"data\" sort=\"digit\"></col> -->"
    "</coldata></metadata>"
    "<messages name=\"journal\">"
    "<msg name=\"title\">Статистика использования QX </msg>"
    "<msg name=\"time\">Время</msg>"
    "<msg name=\"user\" added=\"common\">Логин</msg>"
    "<msg name=\"fails\">Отказы</msg>"
    "<msg name=\"danger\">Нестандартное поведение</msg>"
    "<msg name=\"fullname\">Имя</msg>"
    "<msg name=\"active\">Состояние</msg>"
    "<msg name=\"short_edit\">Подробный отчет</msg>"
    "</messages>"
    "<p_possible_filters><filter name=\"user\"></filter><filter name=\"fullname\"></filter>"
    "<filter name=\"active\"></filter></p_possible_filters>";

// Each listed line gives one elem that holds only name (as user), active and fullname. The other
// keys, such as preset, limit_webdomains and comment, are dropped. The fields stand in the order
// the line has them, which is why web2 shows fullname before active while web1 shows active first.
TEST(UsageStatsPageTest, OneRowPerListedUserWithValuesEscaped) {
  TestHost host;
  host.Answer("mgrctl", {"-m", "ispmgr", "user"},
              "name=web1 active=on fullname=Ivanov preset=basic limit_webdomains=10\n"
              "name=web2 fullname=Пётр Петров active=off\n"
              "  name=shop&co\tfullname=<Shop> active=on comment=a=b  \n");
  const Outcome o = host.Run(Page("showstatqx", "root", "30"));
  EXPECT_EQ(o.status, 0);
  // The values show how a line is split. A value ends at the first blank, so "fullname=Пётр
  // Петров" gives Пётр, and the lone word after it gives nothing. In the third line a tab
  // separates fields as a blank does, and the blanks around the line are ignored. The & and < of
  // the values come out as entities, so they cannot break the markup.
  EXPECT_EQ(o.out, std::string(kStatListHead) +
                       "<elem><user>web1</user><active>on</active><fullname>Ivanov</fullname></elem>"
                       "<elem><user>web2</user><fullname>Пётр</fullname><active>off</active></elem>"
                       "<elem><user>shop&amp;co</user><fullname>&lt;Shop&gt;</fullname>"
                       "<active>on</active></elem></doc>");
  EXPECT_EQ(o.err, "");
  // One request makes exactly one listing call. The parentheses around the braced list are needed:
  // the preprocessor does not treat braces as grouping, so the commas inside would otherwise split
  // the macro's arguments.
  EXPECT_EQ(host.Calls(), (Calls{{"mgrctl", "-m", "ispmgr", "user"}}));
}

// The listing prints a good row and then fails, once with exit status 1 and once killed by signal
// 9. That row must not reach the page: the ending decides, not the output. The list still holds
// one empty elem rather than none at all.
TEST(UsageStatsPageTest, FailedListingGivesOneEmptyRow) {
  for (int status : {1, -9}) {
    TestHost host;
    host.Answer("mgrctl", {}, "name=web1 active=on\n", status);
    const Outcome o = host.Run(Page("showstatqx", "admin", "29"));
    EXPECT_EQ(o.out, std::string(kStatListHead) + "<elem></elem></doc>") << status;
  }
}

// --- showuserstats ------------------------------------------------------

const char kReportHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><doc lang=\"ru\" func=\"showuserstats\">"
    "<metadata name=\"showuserstats\" type=\"report\" firstrun=\"yes\" mgr=\"core\" "
    "dashboard=\"yes\"><form>"
    "<field name=\"qxperiod\"><select name=\"qxperiod\"></select></field>"
    "<field name=\"qxsredperiod\"><select name=\"qxsredperiod\"></select></field>"
    "<field><input name=\"qxuser\" hidden=\"yes\"></input></field>"
    "<buttons><button name=\"ok\" type=\"ok\"/></buttons></form>"
    "<band name=\"qx_info\" fullwidth=\"yes\" hidden=\"yes\" average=\"300\">"
    "<diagram name=\"cpu_info\" type=\"line\" label=\"TIME\">"
    "<line data=\"CPU\" label=\"CPU\" /><line data=\"CPUL\" label=\"CPUL\" /></diagram>"
    "<diagram name=\"mem_info\" type=\"line\" label=\"TIME\">"
    "<line data=\"MEM\" label=\"MEM\" /><line data=\"MEML\" label=\"MEML\" /></diagram>"
    "<diagram name=\"swap_mem_info\" type=\"line\" label=\"TIME\">"
    "<line data=\"SWAP\" label=\"SWAP\" /><line data=\"SWAPL\" label=\"SWAPL\" /></diagram>"
    "<diagram name=\"nproc_info\" type=\"line\" label=\"TIME\">"
    "<line data=\"NPROC\" label=\"NPROC\" /><line data=\"NPROCL\" label=\"NPROCL\" /></diagram>"
    "<diagram name=\"faults_info\" type=\"line\" label=\"TIME\">"
    "<line data=\"CPUF\" label=\"CPUF\" /><line data=\"MEMF\" label=\"MEMF\" />"
    "<line data=\"SWAPF\" label=\"SWAPF\" /><line data=\"NPROCF\" label=\"NPROCF\" /></diagram>"
    "<col name=\"TIME\" /><col name=\"CPU\" /><col name=\"CPUL\" /><col name=\"MEM\" />"
    "<col name=\"MEML\" /><col name=\"SWAP\" /><col name=\"SWAPL\" /><col name=\"NPROC\" />"
    "<col name=\"NPROCL\" /><col name=\"CPUF\" /><col name=\"MEMF\" /><col name=\"SWAPF\" />"
    "<col name=\"NPROCF\" /></band></metadata><reportdata><qx_info>";

// Begins by closing the qx_info and reportdata elements that kReportHead leaves open, so the rows
// belong exactly between the two. The closing doc tag is not here, because the three current
// values still follow it in Report().
const char kReportTail[] =
    "</qx_info></reportdata><messages name=\"showuserstats\">"
    "<msg name=\"title\">Статистика использования QX </msg>"
    "<msg name=\"diagram_cpu_info\">CPU usage</msg>"
    "<msg name=\"ID\">Пользователь</msg>"
    "<msg name=\"TIME\">Дата</msg>"
    "<msg name=\"CPU\">CPU, %</msg>"
    "<msg name=\"CPUL\">CPU Limit, %</msg>"
    "<msg name=\"MEM\">Memory usage</msg>"
    "<msg name=\"MEML\">Memory Limit</msg>"
    "<msg name=\"SWAP\">SWAP Usage</msg>"
    "<msg name=\"SWAPL\">SWAP Limit</msg>"
    "<msg name=\"NPROC\">Process number</msg>"
    "<msg name=\"NPROCL\">Process Limit</msg>"
    "<msg name=\"CPUF\">CPU Faults</msg>"
    "<msg name=\"MEMF\">Memory Faults</msg>"
    "<msg name=\"SWAPF\">Swap Faults</msg>"
    "<msg name=\"NPROCF\">Nprocs faults</msg>"
    "<msg name=\"CPU_info\">Использование ЦПУ</msg>"
    "<msg name=\"qxperiod\">период</msg>"
    "<msg name=\"qxsredperiod\">период усреднения</msg>"
    "<msg name=\"msg_ok\">Обновить</msg>"
    "</messages>"
    "<slist name=\"qxsredperiod\"><val key=\"10\">10 минут</val><val key=\"30\">30 минут</val>"
    "<val key=\"60\">1 час</val><val key=\"1440\">1 день</val>"
    "<val key=\"0\">Без усреднения</val></slist>"
    "<slist name=\"qxperiod\"><val key=\"1h\">1 час</val><val key=\"3h\">3 часа</val>"
    "<val key=\"6h\">6 часов</val><val key=\"1d\">1 день</val><val key=\"2d\">2 дня</val>"
    "<val key=\"4d\">4 дня</val><val key=\"7d\">Неделя</val><val key=\"30d\">Месяц</val></slist>";

/// The report page holding `rows` in qx_info and the three current values.
std::string Report(const std::string& rows, const std::string& user, const std::string& sred,
                   const std::string& period) {
  // The values are inserted as they are given, so a caller passes them already escaped, such as
  // "web&lt;1&gt;" for web<1>. The page ends with a newline after the doc tag, which the
  // statistics list does not have.
  return kReportHead + rows + kReportTail + "<qxuser>" + user + "</qxuser><qxsredperiod>" + sred +
         "</qxsredperiod><qxperiod>" + period + "</qxperiod></doc>\n";
}

/// The argument vector of a qx-stats call.
std::vector<std::string> Stats(const std::string& period, const std::string& user,
                               const std::string& minutes) {
  // The first element is the tool's name, as host.Calls() records it. The period is joined to its
  // option by "=", while the user and the minutes are arguments of their own. A value in those two
  // places that begins with a dash could therefore be taken for an option.
  return {"qx-stats", "--period=" + period, "--user", user, "--isp", "-m", minutes};
}

// Blanks, tabs and carriage returns at the ends of the tool's lines go, and so does the line break
// after a closing tag, so the rows join up. Text inside a row keeps its break: "97 \n" before the
// closing CPU tag becomes "97\n", losing only the blank. The blank within "2024-05-01 10:00" also
// stays.
TEST(UsageReportPageTest, ToolRowsStandTrimmedInTheBand) {
  // Started with SIGCHLD ignored, the plugin still learns how its tools ended.
  for (const bool sigchld_ignored : {false, true}) {
    SCOPED_TRACE(sigchld_ignored ? "SIGCHLD ignored" : "SIGCHLD default");
    TestHost host;
    // The arguments given here are only the beginning of the call, which goes on with --isp -m 30.
    // The full vector is checked against host.Calls() at the end.
    host.Answer("qx-stats", {"--period=1d", "--user", "web1"},
                "  <elem><TIME>2024-05-01 10:00</TIME><CPU>12</CPU><CPUL>150</CPUL><MEM>210</MEM>"
                "<NPROC>14</NPROC></elem>  \r\n"
                "\t<elem><TIME>2024-05-01 10:30</TIME><CPU>0</CPU><CPUL>150</CPUL><MEM>190</MEM>"
                "<NPROC>9</NPROC></elem>\n"
                "<elem><TIME>2024-05-01 11:00</TIME><CPU>97 \n</CPU></elem>\n");
    Request req = Page("showuserstats", "root", "30",
                       {{"PARAM_elid", "web1"}, {"PARAM_qxperiod", "1d"}, {"PARAM_qxsredperiod", "30"}});
    // An ignored SIGCHLD is inherited across exec, and under POSIX the children of a process that
    // ignores it leave no status to wait for. A plugin that kept the inherited setting could not
    // tell a good run from a failed one, and the rows of this good run would be at risk.
    req.sigchld_ignored = sigchld_ignored;
    const Outcome o = host.Run(req);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out,
              Report("<elem><TIME>2024-05-01 10:00</TIME><CPU>12</CPU><CPUL>150</CPUL><MEM>210</MEM>"
                     "<NPROC>14</NPROC></elem>"
                     "<elem><TIME>2024-05-01 10:30</TIME><CPU>0</CPU><CPUL>150</CPUL><MEM>190</MEM>"
                     "<NPROC>9</NPROC></elem>"
                     "<elem><TIME>2024-05-01 11:00</TIME><CPU>97\n</CPU></elem>",
                     "web1", "30", "1d"));
    EXPECT_EQ(host.Calls(), Calls{Stats("1d", "web1", "30")});
  }
}

// For root the subject is PARAM_elid, and PARAM_qxuser only when elid is empty: web2 wins over
// web3 in the first case, and web3 is used in the second. For the others both variables are
// ignored and the subject is the caller, so web1 asking for web2 gets a report on web1.
TEST(UsageReportPageTest, OnlyRootMayLookAtAnotherUser) {
  struct Case {
    const char* name;
    const char* user;
    const char* level;
    Env env;
    std::string subject;  // empty: no tool runs
  } cases[] = {
      {"elid before qxuser", "root", "30", {{"PARAM_elid", "web2"}, {"PARAM_qxuser", "web3"}}, "web2"},
      {"qxuser without elid", "root", "30", {{"PARAM_elid", ""}, {"PARAM_qxuser", "web3"}}, "web3"},
      {"user's own", "web1", "16", {{"PARAM_elid", "web2"}, {"PARAM_qxuser", "web3"}}, "web1"},
      {"reseller's own", "res1", "29", {{"PARAM_elid", "web2"}}, "res1"},
  };
  for (const Case& c : cases) {
    // A new host for each case, since the recorded calls add up over the runs of one host and each
    // case expects exactly one.
    TestHost host;
    host.Answer("qx-stats", {}, "<elem><TIME>10:00</TIME></elem>\n");
    const Outcome o = host.Run(Page("showuserstats", c.user, c.level, c.env));
    EXPECT_EQ(o.out, Report("<elem><TIME>10:00</TIME></elem>", c.subject, "", "")) << c.name;
    // No case sends a period, so the tool is run with 1h and 10 minutes. The page does not show
    // these defaults: its qxsredperiod and qxperiod stay empty, as the two empty strings passed to
    // Report() say.
    EXPECT_EQ(host.Calls(), Calls{Stats("1h", c.subject, "10")}) << c.name;
  }
}

// Variables that are missing and variables that are empty count the same. With no subject there is
// nothing to report on, so no tool runs and the document from stdin comes back byte for byte,
// instead of a report with an empty band.
TEST(UsageReportPageTest, RootNamingNobodyGetsThePanelDocumentBack) {
  for (const Env& env : {Env{}, Env{{"PARAM_elid", ""}, {"PARAM_qxuser", ""}}}) {
    TestHost host;
    const Outcome o = host.Run(Page("showuserstats", "root", "30", env));
    EXPECT_EQ(o.out, kPanelDoc);
    EXPECT_EQ(host.Calls(), Calls{});
  }
}

// In all three requests the page keeps its frame and its current values, and only the rows are
// missing. One host serves them all, so the calls recorded by the first are still there when the
// last is checked.
TEST(UsageReportPageTest, FailedOrRefusedRunsLeaveTheBandEmpty) {
  TestHost host;
  // The tool prints a row before it exits with 2, so the empty band below shows that the output of
  // a failed run is dropped.
  host.Answer("qx-stats", {}, "<elem><TIME>10:00</TIME></elem>\n", 2);
  // Form values reach the page escaped and the tool as they were sent.
  Outcome o = host.Run(Page("showuserstats", "root", "30",
                            {{"PARAM_qxuser", "web<1>"}, {"PARAM_qxperiod", "7d&x"},
                             {"PARAM_qxsredperiod", "1440"}}));
  EXPECT_EQ(o.out, Report("", "web&lt;1&gt;", "1440", "7d&amp;x"));
  EXPECT_EQ(host.Calls(), Calls{Stats("7d&x", "web<1>", "1440")});

  // A subject that the tool would read as an option is never passed to it.
  o = host.Run(Page("showuserstats", "root", "30", {{"PARAM_elid", "--all"}}));
  // The refused name is still shown as the page's current qxuser. Refusing it stops the tool run,
  // not the display of the form's value.
  EXPECT_EQ(o.out, Report("", "--all", "", ""));
  // Nor is an averaging period (it stands after -m).
  o = host.Run(Page("showuserstats", "web1", "16", {{"PARAM_qxsredperiod", "--user=root"}}));
  EXPECT_EQ(o.out, Report("", "web1", "--user=root", ""));
  // The prepared answer fails, so the band would be empty even if the tool had run. The count is
  // what shows that the two refused requests started nothing: it is still 1, from the first
  // request.
  EXPECT_EQ(host.Calls().size(), 1u);
}

// --- showactiveqx -------------------------------------------------------

/// The decoration after every metadata start tag, blanks between tags gone.
const char kDecoration[] =
    "<toolbar><toolbtn func=\"showactiveqx\" type=\"edit\" img=\"t-editlist\" nogroupedit=\"yes\" "
    "name=\"edit\" default=\"yes\" notext=\"yes\"></toolbtn>"
    "<!-- <toolbtn func=\"journal.stat\" type=\"list\" img=\"t-credit\" name=\"report\">"
    "</toolbtn> -->"
    "<toolbtn func=\"journal.filter\" type=\"new\" img=\"t-filter\" name=\"filter\"></toolbtn>"
    "</toolbar>";

// The tool's document is passed on with four changes. The metadata tag gains key="ID" and its
// autoupdate goes from 10 to 11, the toolbar is put right after that tag, and a short_edit message
// is added before the end of messages. Blanks between tags go, but those inside text stay, as the
// two in "nginx  worker" show. The messages tag has the same name attribute and gets no key.
TEST(ActiveContainersPageTest, OverviewIsTheToolsDocumentWithTheReplacementsAndDecoration) {
  TestHost host;
  host.Answer("qxps", {"-s", "ID", "--ispmanager"},
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<doc lang=\"ru\" func=\"showactiveqx\">\n"
              "  <metadata type=\"list\" name=\"showactiveqx\" autoupdate=\"10\">\n"
              "    <coldata><col name=\"ID\" type=\"data\" sorted=\"no\"/>"
              "<col name=\"NPROC\" type=\"data\" sorted=\"no\"/></coldata>\n"
              "  </metadata>\n"
              "  <messages name=\"showactiveqx\">\n"
              "    <msg name=\"title\">Список активных QX контейнеров</msg>\n"
              "  </messages>\n"
              "  <elem><ID>1001</ID><NPROC>3</NPROC><COM>php-fpm: pool web1</COM></elem>\n"
              "  <elem><ID>1002</ID><NPROC>1</NPROC><COM>nginx  worker</COM></elem>\n"
              "</doc>\n");
  const Outcome o = host.Run(Page("showactiveqx", "root", "30"));
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out,
            std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                        "<doc lang=\"ru\" func=\"showactiveqx\">"
                        "<metadata type=\"list\" name=\"showactiveqx\" key=\"ID\" autoupdate=\"11\">") +
                kDecoration +
                "<coldata><col name=\"ID\" type=\"data\" sorted=\"no\"/>"
                "<col name=\"NPROC\" type=\"data\" sorted=\"no\"/></coldata></metadata>"
                "<messages name=\"showactiveqx\">"
                "<msg name=\"title\">Список активных QX контейнеров</msg>"
                "<msg name=\"short_edit\">Подробный отчет</msg></messages>"
                "<elem><ID>1001</ID><NPROC>3</NPROC><COM>php-fpm: pool web1</COM></elem>"
                "<elem><ID>1002</ID><NPROC>1</NPROC><COM>nginx  worker</COM></elem>"
                "</doc>\n");
  EXPECT_EQ(host.Calls(), (Calls{{"qxps", "-s", "ID", "--ispmanager"}}));
}

// The overview has no frame of its own to fall back on, so a failed run leaves just a newline. The
// prepared output holds an autoupdate and a metadata tag, which the replacements would have
// changed had the output been used. An empty PARAM_elid counts as no container, as the arguments
// of the call show.
TEST(ActiveContainersPageTest, FailedOverviewIsOneNewline) {
  TestHost host;
  host.Answer("qxps", {}, "<doc autoupdate=\"10\"><metadata/></doc>\n", 1);
  const Outcome o = host.Run(Page("showactiveqx", "root", "30", {{"PARAM_elid", ""}}));
  EXPECT_EQ(o.out, "\n");
  EXPECT_EQ(host.Calls(), (Calls{{"qxps", "-s", "ID", "--ispmanager"}}));
}

/// The container view with `rows`, as the panel receives it.
std::string ContainerView(const std::string& rows) {
  // Here qxps supplies only rows, and the frame around them is fixed. The frame has a toolbar and
  // a short_edit message of its own and receives the same additions as the overview, so both
  // appear twice. The order matters for the comparison: the added toolbar stands right after the
  // metadata tag, before the frame's own.
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><doc lang=\"ru\" func=\"showactiveqx\">"
                     "<metadata type=\"list\" name=\"showactiveqx\" key=\"ID\" autoupdate=\"11\">") +
         kDecoration +
         "<toolbar><toolbtn func=\"showactiveqx\" type=\"edit\" img=\"t-editlist\" "
         "nogroupedi=\"yes\" name=\"edit\" default=\"yes\" notext=\"yes\"></toolbtn>"
         "<toolbtn func=\"journal.stat\" type=\"list\" img=\"t-credit\" name=\"report\"></toolbtn>"
         "<toolbtn func=\"journal.filter\" type=\"new\" img=\"t-filter\" name=\"filter\"></toolbtn>"
         "</toolbar><coldata>"
         "<col name=\"ID\" type=\"data\" sorted=\"no\"/><col name=\"PNO\" type=\"data\" sorted=\"no\"/>"
         "<col name=\"COM\" type=\"data\" sorted=\"no\"/><col name=\"PID\" type=\"data\" sorted=\"no\"/>"
         "<col name=\"CPU\" type=\"data\" sorted=\"no\"/><col name=\"MEM\" type=\"data\" sorted=\"no\"/>"
         "<col name=\"VMEM\" type=\"data\" sorted=\"no\"/></coldata></metadata>"
         "<messages name=\"showactiveqx\">"
         "<msg name=\"title\">Список активных QX контейнеров</msg>"
         "<msg name=\"ID\">ID</msg><msg name=\"PNO\">PNO</msg><msg name=\"COM\">COM</msg>"
         "<msg name=\"PID\">PID</msg><msg name=\"CPU\">CPU</msg><msg name=\"MEM\">MEM</msg>"
         "<msg name=\"VMEM\">VMEM</msg><msg name=\"short_edit\">Подробный отчет</msg>"
         "<msg name=\"short_edit\">Подробный отчет</msg></messages>" +
         rows + "</doc>";
}

/// One process row as qxps prints it, one tag a line; `closed` false drops
/// its closing line.
std::string ToolRow(const std::string& id, int pid, bool closed = true) {
  // An empty `id` gives an empty ID element, which is how the tool marks a further process of the
  // container named above it. The indentation and line breaks are there to be removed on the way
  // to the page.
  return "<elem>\n  <ID>" + id + "</ID>\n  <PNO>1</PNO>\n  <COM>php-fpm: pool web</COM>\n  <PID>" +
         std::to_string(pid) + "</PID>\n  <CPU>0.5</CPU>\n  <MEM>1.2</MEM>\n  <VMEM>210M</VMEM>\n" +
         (closed ? "</elem>\n" : "");
}

/// That row as the panel receives it.
std::string PanelRow(const std::string& id, int pid) {
  // The fixed values have to match those in ToolRow(), since the tests compare whole pages. Change
  // them in both places.
  return "<elem><ID>" + id + "</ID><PNO>1</PNO><COM>php-fpm: pool web</COM><PID>" +
         std::to_string(pid) + "</PID><CPU>0.5</CPU><MEM>1.2</MEM><VMEM>210M</VMEM></elem>";
}

// The wanted container begins at the first row with its ID and takes in the rows with an empty ID
// that follow. The next row with another ID ends it for good. A failed run gives no rows even
// though its output is complete, but unlike the overview it keeps the frame.
TEST(ActiveContainersPageTest, ContainerViewSelectsTheContainersRows) {
  // For 1001 the processes 11, 12 and 13 are selected. Process 14 also bears the ID 1001 but comes
  // after 1002 has ended the selection, so it is left out. For 1002 the result is 21 and 22, where
  // the second 1001 row is the end.
  const std::string sequence = ToolRow("1001", 11) + ToolRow("", 12) + ToolRow("", 13) +
                                ToolRow("1002", 21) + ToolRow("", 22) + ToolRow("1001", 14);
  // In the case of the row without its closing line, process 11 is not shown because its elem is
  // never closed, yet its ID still opens the container. Process 12, with an empty ID, is therefore
  // shown, and the row of 1003 ends the selection.
  struct Case {
    const char* name;
    const char* user;
    std::string elid;
    std::string output;
    int status;
    std::string rows;
  } cases[] = {
      {"sequence", "root", "1001", sequence, 0,
       PanelRow("1001", 11) + PanelRow("", 12) + PanelRow("", 13)},
      {"never occurs", "root", "1003", sequence, 0, ""},
      {"row without its closing line", "root", "1001",
       ToolRow("1002", 21) + ToolRow("1001", 11, false) + ToolRow("", 12) + ToolRow("1003", 31), 0,
       PanelRow("", 12)},
      {"other callers always get the container view", "res1", "1002", sequence, 0,
       PanelRow("1002", 21) + PanelRow("", 22)},
      {"failed run", "root", "1001", sequence, 1, ""},
  };
  for (const Case& c : cases) {
    TestHost host;
    host.Answer("qxps", {"-p", "-s", "ID", "-u", c.elid, "--ispmanager"}, c.output, c.status);
    // The level is 29 in each case, for root as well, so the callers here differ by name only.
    const Outcome o = host.Run(Page("showactiveqx", c.user, "29", {{"PARAM_elid", c.elid}}));
    EXPECT_EQ(o.out, ContainerView(c.rows)) << c.name;
    EXPECT_EQ(host.Calls(), (Calls{{"qxps", "-p", "-s", "ID", "-u", c.elid, "--ispmanager"}}))
        << c.name;
  }
}

// An ID beginning with a dash would follow -u and could be read as an option. The prepared row
// bears the very ID asked for, so it would appear on the page if the tool had run. The caller
// still gets the frame, without rows.
TEST(ActiveContainersPageTest, OptionLikeContainerIdRunsNothing) {
  TestHost host;
  host.Answer("qxps", {}, ToolRow("-1", 1));
  const Outcome o = host.Run(Page("showactiveqx", "root", "30", {{"PARAM_elid", "-1"}}));
  EXPECT_EQ(o.out, ContainerView(""));
  EXPECT_EQ(host.Calls(), Calls{});
}

// --- failed tool runs ---------------------------------------------------

TEST(PageToolRuns, EveryFailedRunIsLoggedAsAnError) {
  // The cases cover both tools and both ways to fail: an exit status other than zero, and a
  // signal. For qxps they cover both the overview call and the container call, whose arguments
  // differ.
  struct Case {
    const char* page;
    Env env;
    const char* tool;
    const char* args;
    int status;  // negative: killed by that signal
    const char* described;
  } cases[] = {
      {"showuserstats", {{"PARAM_elid", "web1"}}, "qx-stats",
       "--period=1h --user web1 --isp -m 10", 2, "exit status 2"},
      {"showuserstats", {{"PARAM_elid", "web1"}}, "qx-stats",
       "--period=1h --user web1 --isp -m 10", -9, "signal: Killed"},
      {"showactiveqx", {{"PARAM_elid", ""}}, "qxps", "-s ID --ispmanager", 1, "exit status 1"},
      {"showactiveqx", {{"PARAM_elid", "1001"}}, "qxps", "-p -s ID -u 1001 --ispmanager", -9,
       "signal: Killed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.described);
    TestHost host;
    host.Answer(c.tool, {}, "", c.status);
    host.Run(Page(c.page, "root", "30", c.env));
    const std::vector<std::string> log = host.LogLines();
    // The log must hold exactly two lines, with the failure second, so a failed run is reported
    // once. The first line is not examined.
    ASSERT_EQ(log.size(), 2u);
    // The program is logged by its full path, which lies under this host's own root and so has to
    // be built at run time. The arguments are joined by single blanks, and WithoutTime() puts a
    // fixed T in place of the time.
    EXPECT_EQ(WithoutTime(log[1]), R"({"level":"ERROR","time":"T","msg":"command failed",)"
                                   R"("program":")" + host.Path("/usr/sbin/") + c.tool +
                                       R"(","args":")" + c.args + R"(","status":")" +
                                       c.described + R"("})");
  }
}

// --- routes -------------------------------------------------------------

TEST(PageRoutes, AccessBounds) {
  // Each page is asked for once at a level that is served and once at a level that is refused. The
  // bounds differ: level 16 is enough for showuserstats but not for the other two.
  struct Case {
    const char* action;
    const char* level;
    bool served;
  } cases[] = {
      {"showstatqx", "31", true},    {"showstatqx", "16", false},
      {"showuserstats", "16", true}, {"showuserstats", "9", false},
      {"showactiveqx", "29", true},  {"showactiveqx", "16", false},
  };
  for (const Case& c : cases) {
    TestHost host;
    // The caller is web1 and not root because root naming nobody gets the panel's document back
    // from showuserstats, which would look like a refusal. No answers are prepared: it only
    // matters whether a tool was called.
    const Outcome o = host.Run(Page(c.action, "web1", c.level));
    // A served page calls its tool, and a refused one must not get that far. The check below
    // covers the other half, what the caller receives.
    EXPECT_EQ(host.Calls().empty(), !c.served) << c.action << " " << c.level;
    // A refused request gets the panel's own document back.
    EXPECT_EQ(o.out.find("<metadata name=\"showuserstats\" type=\"report\">") == std::string::npos,
              c.served)
        << c.action << " " << c.level;
  }
}

}  // namespace
}  // namespace qx::testing
