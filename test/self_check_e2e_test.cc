// -check on a simulated host: all ok on a healthy one; each thing broken
// alone turns exactly its own check to FAIL or warn, with its advice, and
// the exit status follows. -check runs only the three read-only queries,
// and -version prints the version the packages carry.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "test_host.h"

namespace qx::testing {
namespace {

namespace fs = std::filesystem;

using Calls = std::vector<std::vector<std::string>>;

// Two entries: the "default" record, which is counted apart from the users, and web1, the same
// name that AnswerQueries gives as the only panel user. That match keeps the check that compares
// panel users with records at ok; changing either name alone would break the healthy host.
const std::string kListing =
    "{\"err\":\"\",\"data\":[{\"Id\":1,\"Cpu\":100,\"Pmem\":-1,\"Smem\":-1,\"Nproc\":0,"
    "\"Uname\":\"default\"},{\"Id\":2,\"Cpu\":50,\"Pmem\":1073741824,\"Smem\":0,\"Nproc\":64,"
    "\"Uname\":\"web1\"}]}\n";

/// Puts a file with `content` and `mode` at the fixed path `fixed`.
void Put(const TestHost& host, std::string_view fixed, const std::string& content, int mode) {
  // The parent folders may not exist yet on a new host; creating ones that do exist is no error.
  fs::create_directories(fs::path(host.Path(fixed)).parent_path());
  // Removal comes first because fs::remove takes away a symlink itself and not its target, and is
  // no error when nothing is there. The same helper thus serves for a first install and for
  // replacing a tool in a breakage case.
  fs::remove(host.Path(fixed));
  host.WriteFile(fixed, content);
  // An explicit chmod gives exactly `mode`, whatever the umask is. A failed ASSERT returns from
  // Put alone: the failure is recorded, but the caller goes on.
  ASSERT_EQ(::chmod(host.Path(fixed).c_str(), static_cast<mode_t>(mode)), 0);
}

/// Gives `host` the files of a healthy host: the plugin installed as the
/// packages install it, -init done, a log.
void InstallPlugin(TestHost& host) {
  // 0750 is the mode the plugin check accepts; the case "plugin open to others" changes it to 0757
  // and expects the advice to restore 0750. Only existence and mode matter here, so the content is
  // a stub.
  Put(host, "/usr/local/mgr5/addon/qx-isp-plugin", "#!/bin/sh\n", 0750);
  Put(host, "/usr/local/mgr5/addon/qx-isp-plugin-relay", "#!/bin/sh\n", 0750);
  // The description and the icons as the install rules lay them out.
  for (const std::string fixed : {"/usr/local/mgr5/etc/xml/ispmgr_mod_qx.xml",
                                  "/usr/local/mgr5/skins/qx-isp-plugin/qx.svg",
                                  "/usr/local/mgr5/skins/qx-isp-plugin/showstatqx.svg",
                                  "/usr/local/mgr5/skins/qx-isp-plugin/showactiveqx.svg",
                                  "/usr/local/mgr5/skins/qx-isp-plugin/showuserstats.svg"}) {
    // The real installed files are copied, not stand-alone fixtures, so the menu, description and
    // icon checks run on what the build lays out. Binary mode keeps the bytes as they are.
    std::ifstream installed(QX_INSTALLED_DIR + fixed, std::ios::binary);
    // Stops at the first file absent from the install folder and names it, before an empty copy
    // could turn up later as a puzzling check failure.
    ASSERT_TRUE(installed.good()) << fixed;
    std::stringstream text;
    text << installed.rdbuf();
    Put(host, fixed, text.str(), 0644);
  }
  // Empty files are enough: the healthy host passes with them, so the names from AddonFiles() are
  // what counts.
  for (const std::string& file : AddonFiles())
    Put(host, "/usr/local/mgr5/etc/sql/preset.addon/" + file, "", 0644);
  host.WriteFile("/var/log/qxplugin.log", "{}\n");
}

/// Has the tools and the panel of `host` answer as on a healthy host;
/// rules added before these come first.
void AnswerQueries(TestHost& host) {
  // Breakage cases give a shorter argument list, such as just "list-user", and still catch this
  // full command, so a rule also matches when its arguments are only the beginning of the call.
  host.Answer("qxctl", {"list-user", "--json", "--raw"}, kListing);
  host.Answer("zbrctl", {"--show-mode"}, "enabled by default\n");
  host.Answer("mgrctl", {"-m", "ispmgr", "user"}, "name=web1 active=on fullname=Web\n");
}

/// -check on a terminal whose locale is `locale`.
Request Check(std::string locale = "en_US.UTF-8") {
  // English is the default because most expected lines in these tests are English; a test of
  // another language passes its own locale.
  return {.env = {{"LANG", std::move(locale)}}, .args = {"-check"}};
}

/// The check lines of `out` (without the count line).
std::vector<std::string> CheckLines(const std::string& out) {
  // Splits the output into lines and drops the last, which is the count. A full run of 20 lines
  // gives 19 check lines.
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // pop_back on an empty vector is undefined, hence the guard for a run that printed nothing. The
  // last line is dropped unseen, so tests that care about the count look for it in the whole
  // output.
  if (!lines.empty()) lines.pop_back();
  return lines;
}

/// The id of a process that has ended and been waited for.
pid_t EndedProcess() {
  // Forks a child that ends at once and reaps it. Without the waitpid the child would stay a
  // zombie, and its id would still count as an existing process.
  const pid_t pid = fork();
  // _exit, not exit: the child must not run the exit handlers or flush the buffered output it
  // inherited from the test process.
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

TEST(SelfCheck, HealthyHostIsAllOkAndOnlyAsks) {
  TestHost host;
  InstallPlugin(host);
  AnswerQueries(host);
  // The log is taken away again to show that its absence is still ok, and to let the end of the
  // test prove that -check does not create it.
  fs::remove(host.Path("/var/log/qxplugin.log"));
  const Outcome o = host.Run(Check());
  EXPECT_EQ(o.status, 0) << o.out;
  EXPECT_EQ(o.err, "");
  const std::vector<std::string> lines = CheckLines(o.out);
  // The exact number catches a check that was dropped or that printed more than one line. A new
  // check must raise it here, in the count lines and in the language test.
  ASSERT_EQ(lines.size(), 19u) << o.out;
  // Verdicts fill a column of six characters, "ok" with four spaces and "warn" or "FAIL" with two,
  // so six characters are compared.
  for (const std::string& line : lines) EXPECT_EQ(line.substr(0, 6), "ok    ") << line;
  // The leading newline ties the count to the start of a line of its own, after at least one check
  // line.
  EXPECT_NE(o.out.find("\n19 checks: 19 ok, 0 warn, 0 FAIL\n"), std::string::npos) << o.out;
  // kListing holds two entries, but "default" is not counted as a record: one record, web1, and
  // the defaults.
  EXPECT_NE(o.out.find("ok    limits listing (qxctl list-user --json --raw): 1 record and the "
                       "defaults\n"),
            std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("ok    panel users (mgrctl -m ispmgr user): 1 user\n"), std::string::npos);
  EXPECT_NE(o.out.find("ok    menus: the ISPmanager 5 and ispmanager 6 menus list the 3 pages for the "
                       "levels admin+, user\n"),
            std::string::npos);
  // The four are the .svg files that InstallPlugin copies: qx, showstatqx, showactiveqx and
  // showuserstats.
  EXPECT_NE(o.out.find("ok    menu icons: 4 icons installed under " +
                       host.Path("/usr/local/mgr5/skins/") + "\n"),
            std::string::npos);
  // The totals come from the simulated host's own /proc files, not from the machine running the
  // test, so fixed numbers can be expected.
  EXPECT_NE(o.out.find("ok    host totals: 2 processors, 4000 MiB memory, 2000 MiB swap\n"),
            std::string::npos);
  // Read-only: the three queries, and not even the log made.
  EXPECT_EQ(host.Calls(), (Calls{{"qxctl", "list-user", "--json", "--raw"},
                                 {"zbrctl", "--show-mode"},
                                 {"mgrctl", "-m", "ispmgr", "user"}}));
  EXPECT_FALSE(fs::exists(host.Path("/var/log/qxplugin.log")));
}

// Table test: each case gets a new healthy host, breaks one thing and expects one line that is not
// ok. A breakage that also upsets a second check fails its case, so each entry has to leave the
// other checks satisfied.
TEST(SelfCheck, EachBreakageTurnsExactlyItsCheck) {
  struct Case {
    // More than a label: the checks at the end of the loop pick their cases by this text or by its
    // ending. Renaming a case without changing them there silently drops its extra checks.
    std::string what;
    std::function<void(TestHost&)> brk;
    // Compared as a prefix of the line. Its verdict also decides the expected exit status and
    // count line, so it must begin with "FAIL" or "warn".
    std::string line_start;  // verdict and subject
    std::string advice;      // a piece of the advice after " -> "
  } cases[] = {
      {"missing tool",
       [](TestHost& h) { fs::remove(h.Path("/usr/sbin/qxps")); },
       "FAIL  tool qxps: ", "install the QX limits tools"},
      // One line for a tool missing at its fixed path, whose folder is on
      // PATH: that PATH finds nothing there adds nothing.
      {"missing qxctl",
       [](TestHost& h) { fs::remove(h.Path("/usr/sbin/qxctl")); },
       "FAIL  tool qxctl: ", "install the QX limits tools"},
      {"non-executable qxctl",
       [](TestHost& h) { Put(h, "/usr/sbin/qxctl", "#!/bin/sh\n", 0644); },
       "FAIL  tool qxctl: ", "chmod 0755 "},
      {"one panel user without a record",
       [](TestHost& h) { h.Answer("mgrctl", {"-m", "ispmgr", "user"}, "name=web1\nname=a\n"); },
       "warn  limits records of the panel users: 1 panel user has no record: a",
       "saving the user's form"},
      {"log is a FIFO",
       [](TestHost& h) {
         // mkfifo fails on a path that exists, so the log goes first. Opening a FIFO for writing
         // normally blocks until a reader comes, so -check has to recognise it by its type instead
         // of hanging.
         fs::remove(h.Path("/var/log/qxplugin.log"));
         ASSERT_EQ(::mkfifo(h.Path("/var/log/qxplugin.log").c_str(), 0600), 0);
       },
       "FAIL  log: ", "requests and -init fail when it cannot be opened for writing"},
      {"description is a FIFO",
       [](TestHost& h) {
         // The same on the reading side: opening a FIFO with no writer would normally block, so
         // the description's type must be found out before it is read.
         fs::remove(h.Path("/usr/local/mgr5/etc/xml/ispmgr_mod_qx.xml"));
         ASSERT_EQ(::mkfifo(h.Path("/usr/local/mgr5/etc/xml/ispmgr_mod_qx.xml").c_str(), 0644), 0);
       },
       "FAIL  description: ", "reinstall the package"},
      {"non-executable tool",
       [](TestHost& h) { Put(h, "/usr/sbin/qx-stats", "#!/bin/sh\n", 0644); },
       "FAIL  tool qx-stats: ", "chmod 0755 "},
      {"failing tool",
       [](TestHost& h) { h.Answer("qxctl", {"list-user"}, "", 1); },
       "FAIL  limits listing (qxctl list-user --json --raw): qxctl list-user --json --raw: exit "
       "status 1",
       "run qxctl list-user --json --raw to see why"},
      {"tool killed",
       [](TestHost& h) { h.Answer("mgrctl", {"-m", "ispmgr", "user"}, "", -9); },
       "FAIL  panel users (mgrctl -m ispmgr user): mgrctl -m ispmgr user: signal: Killed",
       "is the panel installed and running?"},
      {"hanging tool",
       [](TestHost& h) { Put(h, "/usr/sbin/zbrctl", "#!/bin/sh\nexec sleep 60\n", 0755); },
       "FAIL  isolation mode (zbrctl --show-mode): zbrctl --show-mode: signal: Killed, no answer "
       "within 10 s",
       "run zbrctl --show-mode to see why"},
      {"unreadable listing",
       [](TestHost& h) { h.Answer("qxctl", {"list-user"}, "Usage: qxctl COMMAND\n"); },
       "FAIL  limits listing (qxctl list-user --json --raw): what it prints is not a limits "
       "listing",
       "the forms answer \"Could not read the QX limits from qxctl.\""},
      {"listing without defaults",
       [](TestHost& h) {
         // The one record is web1, the only panel user, so the comparison of users with records
         // stays ok and only the missing defaults are reported.
         h.Answer("qxctl", {"list-user"}, "{\"data\":[{\"Uname\":\"web1\",\"Cpu\":5}]}");
       },
       "warn  limits listing (qxctl list-user --json --raw): 1 record, no \"default\" record",
       "save the server settings form"},
      {"unknown isolation mode",
       [](TestHost& h) { h.Answer("zbrctl", {"--show-mode"}, "maybe\n"); },
       "warn  isolation mode (zbrctl --show-mode): unknown mode \"maybe\"",
       "the forms take it for isolation off"},
      {"panel users without records",
       [](TestHost& h) {
         // Seven users, of whom web1 has a record, leave six without one. The line names the first
         // five, a to e, and sums up the rest as "1 more".
         h.Answer("mgrctl", {"-m", "ispmgr", "user"},
                  "name=web1\nname=a\nname=b\nname=c\nname=d\nname=e\nname=f\n");
       },
       "warn  limits records of the panel users: 6 panel users have no record: a, b, c, d, e and 1 "
       "more",
       "saving the user's form"},
      {"no isolation tool",
       [](TestHost& h) { fs::remove(h.Path("/usr/sbin/zbrctl")); },
       "warn  tool zbrctl: ", "install the Zembra isolation tool"},
      {"missing description",
       [](TestHost& h) { fs::remove(h.Path("/usr/local/mgr5/etc/xml/ispmgr_mod_qx.xml")); },
       "FAIL  description: open ", "reinstall the package"},
      {"description not naming a function",
       [](TestHost& h) {
         std::string text = h.ReadFile("/usr/local/mgr5/etc/xml/ispmgr_mod_qx.xml");
         // 27 is the length of the searched element: 12 characters up to the name, 12 for the name
         // and 3 to close. Should the installed description stop containing it, find gives npos
         // and replace throws, so the case cannot pass by having changed nothing.
         text.replace(text.find("<func name=\"showactiveqx\"/>"), 27, "");
         h.WriteFile("/usr/local/mgr5/etc/xml/ispmgr_mod_qx.xml", text);
       },
       "FAIL  description: ", "reinstall the package"},
      {"description without the modern menu",
       [](TestHost& h) {
         std::string text = h.ReadFile("/usr/local/mgr5/etc/xml/ispmgr_mod_qx.xml");
         // rfind takes the last modernmenu block, which is the one of the user level, as the
         // expected line shows; the admin+ level keeps its own.
         const size_t from = text.rfind("<modernmenu>"), to = text.rfind("</modernmenu>");
         // Erases the block with both its tags; 13 is the length of "</modernmenu>".
         text.erase(from, to + 13 - from);
         h.WriteFile("/usr/local/mgr5/etc/xml/ispmgr_mod_qx.xml", text);
       },
       "FAIL  menus: the ispmanager 6 menu (modernmenu) lacks showuserstats (level user) -> ",
       "the panel shows no entry for a page that its menu lacks: reinstall the package"},
      {"page missing from the classic menu only",
       [](TestHost& h) {
         std::string text = h.ReadFile("/usr/local/mgr5/etc/xml/ispmgr_mod_qx.xml");
         // Only the first such node goes, the one in mainmenu. The page is still listed in the
         // modern menu, so the finding names the one menu that lacks it. The length is again 27.
         text.erase(text.find("<node name=\"showactiveqx\"/>"), 27);
         h.WriteFile("/usr/local/mgr5/etc/xml/ispmgr_mod_qx.xml", text);
       },
       "FAIL  menus: the ISPmanager 5 menu (mainmenu) lacks showactiveqx (level admin+) -> ",
       "the panel shows no entry for a page that its menu lacks: reinstall the package"},
      {"declared function in no menu",
       [](TestHost& h) {
         std::string text = h.ReadFile("/usr/local/mgr5/etc/xml/ispmgr_mod_qx.xml");
         // The new element goes before the first declared function. A surplus declaration only
         // warns, while a missing one, tested above, is a FAIL.
         text.insert(text.find("<func name="), "<func name=\"qxextra\"/>");
         h.WriteFile("/usr/local/mgr5/etc/xml/ispmgr_mod_qx.xml", text);
       },
       "warn  description: ", "reinstall the package"},
      {"menu node that is no function and no group",
       [](TestHost& h) {
         std::string text = h.ReadFile("/usr/local/mgr5/etc/xml/ispmgr_mod_qx.xml");
         // Lands in front of the first showstatqx node, which is in the classic menu of level
         // admin+; the expected line names that menu and level.
         text.insert(text.find("<node name=\"showstatqx\"/>"), "<node name=\"qxnothing\"/>");
         h.WriteFile("/usr/local/mgr5/etc/xml/ispmgr_mod_qx.xml", text);
       },
       "warn  menus: the ISPmanager 5 menu (mainmenu) lists qxnothing (level admin+), which is "
       "neither a function of the handler nor a group -> ",
       "the panel shows no such entry"},
      {"icon linked out of the skins folder",
       [](TestHost& h) {
         const std::string icon = h.Path("/usr/local/mgr5/skins/qx-isp-plugin/showstatqx.svg");
         fs::remove(icon);
         // The link has an absolute target outside the skins folder. The finding must be about
         // where the path leads, not about whether the target exists or can be read.
         fs::create_symlink("/etc/shadow", icon);
       },
       "warn  menu icons: ", "the ispmanager 6 menu shows that entry without an icon"},
      {"icon is a directory",
       [](TestHost& h) {
         const std::string icon = h.Path("/usr/local/mgr5/skins/qx-isp-plugin/showstatqx.svg");
         fs::remove(icon);
         // Something does exist at the path, so a check for mere existence would pass; the icon
         // has to be a regular file.
         fs::create_directory(icon);
       },
       "warn  menu icons: ", "the ispmanager 6 menu shows that entry without an icon"},
      {"page in no menu",
       [](TestHost& h) {
         std::string text = h.ReadFile("/usr/local/mgr5/etc/xml/ispmgr_mod_qx.xml");
         // Removes the node from every menu, whatever attributes follow its name. The length runs
         // from `at` through the closing "/>": if that is found at at + 25, then 25 + 2 = 27
         // characters go. Each round removes one node, so the loop ends. With the page in no menu
         // at all, one finding replaces the separate ones for each menu.
         for (size_t at; (at = text.find("<node name=\"showactiveqx\"")) != std::string::npos;)
           text.erase(at, text.find("/>", at) + 2 - at);
         h.WriteFile("/usr/local/mgr5/etc/xml/ispmgr_mod_qx.xml", text);
       },
       "FAIL  menus: no menu lists showactiveqx", "reinstall the package"},
      {"icon removed",
       [](TestHost& h) { fs::remove(h.Path("/usr/local/mgr5/skins/qx-isp-plugin/showstatqx.svg")); },
       "warn  menu icons: ", "the ispmanager 6 menu shows that entry without an icon"},
      {"broken description",
       [](TestHost& h) { h.WriteFile("/usr/local/mgr5/etc/xml/ispmgr_mod_qx.xml", "<mgrdata>"); },
       "FAIL  description: ", "reinstall the package"},
      {"missing addon file",
       [](TestHost& h) { fs::remove(h.Path("/usr/local/mgr5/etc/sql/preset.addon/qxmemtype")); },
       "FAIL  preset addon files: ", "run qx-isp-plugin -init"},
      {"unwritable log",
       [](TestHost& h) {
         fs::remove(h.Path("/var/log/qxplugin.log"));
         // A directory cannot be opened for writing even by root, whereas taking away write
         // permission would not stop a test that runs as root.
         fs::create_directory(h.Path("/var/log/qxplugin.log"));
       },
       "FAIL  log: ", "make it a file that root can append to"},
      {"plugin open to others",
       [](TestHost& h) {
         ::chmod(h.Path("/usr/local/mgr5/addon/qx-isp-plugin").c_str(), 0757);
       },
       "FAIL  plugin: ", "chmod 0750 "},
      {"relay missing",
       [](TestHost& h) { fs::remove(h.Path("/usr/local/mgr5/addon/qx-isp-plugin-relay")); },
       "warn  debug relay executable: ", "-debug cannot start"},
      {"stale PID file",
       [](TestHost& h) { h.WriteFile("/tmp/myprogram.pid", std::to_string(::getpid())); },
       "warn  debug relay: stale PID file ", "the next panel request removes it"},
      {"stale PID file of an ended process",
       [](TestHost& h) { h.WriteFile("/tmp/myprogram.pid", std::to_string(EndedProcess())); },
       "warn  debug relay: stale PID file ", "the next panel request removes it"},
      {"unreadable host totals",
       [](TestHost& h) { fs::remove(h.Path("/proc/cpuinfo")); },
       "FAIL  host totals: ", "/proc must be mounted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new host for each case keeps one breakage from reaching the next.
    TestHost host;
    InstallPlugin(host);
    // The breakage follows InstallPlugin, whose files it changes, and precedes AnswerQueries,
    // because the first matching answer wins. In the other order a case's own qxctl, zbrctl or
    // mgrctl answer would never be used.
    c.brk(host);
    AnswerQueries(host);
    const Outcome o = host.Run(Check());
    std::vector<std::string> broken;
    for (const std::string& line : CheckLines(o.out))
      if (line.rfind("ok    ", 0) != 0) broken.push_back(line);
    // Zero lines means that the breakage went unnoticed, two or more that it spilled over into
    // another check.
    EXPECT_EQ(broken.size(), 1u) << o.out;
    if (broken.size() != 1) continue;  // the other cases still run
    EXPECT_EQ(broken[0].rfind(c.line_start, 0), 0u) << broken[0];
    const size_t arrow = broken[0].find(" -> ");
    ASSERT_NE(arrow, std::string::npos) << broken[0];
    // The search starts at the arrow, so the same words in the finding before it do not count as
    // advice.
    EXPECT_NE(broken[0].find(c.advice, arrow), std::string::npos) << broken[0];
    const bool fail = c.line_start.rfind("FAIL", 0) == 0;
    // Warnings alone leave the exit status at 0; a single FAIL makes it 1.
    EXPECT_EQ(o.status, fail ? 1 : 0);
    EXPECT_NE(o.out.find(fail ? " 0 warn, 1 FAIL\n" : " 1 warn, 0 FAIL\n"), std::string::npos)
        << o.out;
    if (c.what == "icon removed") {
      EXPECT_NE(broken[0].find("/qx-isp-plugin/showstatqx.svg is missing -> "), std::string::npos);
    }
    // What the line finds, where the start of the line does not show it.
    const std::map<std::string, std::string> found = {
        {"icon linked out of the skins folder",
         "/qx-isp-plugin/showstatqx.svg leads out of " + host.Path("/usr/local/mgr5/skins/") +
             " -> "},
        {"icon is a directory", "/qx-isp-plugin/showstatqx.svg is a directory, not a regular file"},
        {"stale PID file", ": process " + std::to_string(::getpid()) +
                               " is running, but it is not our debug server -> "},
        {"stale PID file of an ended process", " has ended -> "},
        {"declared function in no menu", " names qxextra, which the plugin does not serve -> "},
    };
    // Cases with an entry in the map must also show this finding. The two stale PID cases need it
    // most: they share line start and advice, and only this text tells a running process that is
    // not the debug server, here the test itself, from one that has ended.
    if (found.contains(c.what)) {
      EXPECT_NE(broken[0].find(found.at(c.what)), std::string::npos) << broken[0];
    }
        // Matches both FIFO cases, the log and the description, by the end of their labels.
        if (c.what.ends_with("is a FIFO")) {
      EXPECT_NE(broken[0].find(" is a FIFO, not a regular file -> "), std::string::npos)
          << broken[0];
    }
    // Nothing was changed: the stale PID file, for one, stays.
    if (c.what == "stale PID file") EXPECT_TRUE(fs::exists(host.Path("/tmp/myprogram.pid")));
  }
}

TEST(SelfCheck, SpeaksTheTerminalsLanguageAndKeepsItsKeywords) {
  struct Case {
    const char* locale;
    // The expected language. "C" and an empty LANG expect Russian just as ru_RU does; of these
    // four locales only en_US gives English.
    bool english;
  } cases[] = {{"en_US.UTF-8", true}, {"ru_RU.UTF-8", false}, {"C", false}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    TestHost host;
    InstallPlugin(host);
    AnswerQueries(host);
    // One missing tool puts a FAIL line with advice among the ok lines, so both kinds are checked
    // for their language.
    fs::remove(host.Path("/usr/sbin/qxps"));
    const Outcome o = host.Run(Check(c.locale));
    EXPECT_EQ(o.status, 1);
    const std::vector<std::string> lines = CheckLines(o.out);
    ASSERT_EQ(lines.size(), 19u) << o.out;
    for (const std::string& line : lines) {
      // The verdict words are the same in both languages; only the text after them is translated.
      const std::string keyword = line.substr(0, 6);
      EXPECT_TRUE(keyword == "ok    " || keyword == "warn  " || keyword == "FAIL  ") << line;
      // Each line says what it checked and found in the terminal's
      // language.
      EXPECT_EQ(HasCyrillic(line), !c.english) << line;
    }
    const std::string qxps = host.Path("/usr/sbin/qxps");
    const std::string sbin = host.Path("/usr/sbin");
    // Compares the whole line from verdict to newline. The system's own "No such file or
    // directory" is expected untranslated in the Russian line as well.
    EXPECT_NE(
        o.out.find(c.english
                       ? "FAIL  tool qxps: " + qxps +
                             ": No such file or directory -> the container pages stay empty: "
                             "install the QX limits tools (qxctl, qxps, qx-stats) in " + sbin + "\n"
                       : "FAIL  утилита qxps: " + qxps +
                             ": No such file or directory -> страницы контейнеров остаются "
                             "пустыми: установите утилиты лимитов QX (qxctl, qxps, qx-stats) в " +
                             sbin + "\n"),
        std::string::npos)
        << o.out;
    // The noun is translated but the verdict words in the count are not. ends_with also makes sure
    // that nothing is printed after the count.
    EXPECT_TRUE(o.out.ends_with(c.english ? "\n19 checks: 18 ok, 0 warn, 1 FAIL\n"
                                          : "\n19 проверок: 18 ok, 0 warn, 1 FAIL\n"))
        << o.out;
    if (!c.english) {
      // Russian nouns change with the number: one record takes "запись" here, and two processors
      // take "процессора" below.
      EXPECT_NE(o.out.find("ok    список лимитов (qxctl list-user --json --raw): 1 запись и "
                           "значения по умолчанию\n"),
                std::string::npos)
          << o.out;
      EXPECT_NE(o.out.find("ok    ресурсы хоста: 2 процессора, память 4000 МиБ, своп 2000 МиБ\n"),
                std::string::npos)
          << o.out;
    }
  }
}

TEST(SelfCheck, WhatItFindsIsSaidInOneLanguage) {
  // Each broken host's one line, in each language, up to its advice: no
  // word of our own in the other language.
  const std::string addon = "/usr/local/mgr5/etc/sql/preset.addon";
  // Each case carries the complete finding for every language, not a fragment, so a stray word
  // from the other language makes the comparison fail.
  struct Case {
    std::string what;
    std::function<void(TestHost&)> brk;
    std::map<std::string_view, std::string> line;  // by language code; R/ is the root
  } cases[] = {
      {"log is a FIFO",
       [](TestHost& h) {
         fs::remove(h.Path("/var/log/qxplugin.log"));
         // The FIFO's name and the verdict stay as they are in both languages; the words around
         // them change.
         ASSERT_EQ(::mkfifo(h.Path("/var/log/qxplugin.log").c_str(), 0600), 0);
       },
       {{"ru", "FAIL  журнал: R/var/log/qxplugin.log — FIFO, а не обычный файл -> "},
        {"en", "FAIL  log: R/var/log/qxplugin.log is a FIFO, not a regular file -> "}}},
      {"description is a directory",
       [](TestHost& h) {
         fs::remove(h.Path("/usr/local/mgr5/etc/xml/ispmgr_mod_qx.xml"));
         fs::create_directory(h.Path("/usr/local/mgr5/etc/xml/ispmgr_mod_qx.xml"));
       },
       {{"ru", "FAIL  описание: R/usr/local/mgr5/etc/xml/ispmgr_mod_qx.xml — каталог, а не "
               "обычный файл -> "},
        {"en", "FAIL  description: R/usr/local/mgr5/etc/xml/ispmgr_mod_qx.xml is a directory, "
               "not a regular file -> "}}},
      {"addon folder missing",
       [addon](TestHost& h) { fs::remove_all(h.Path(addon)); },
       {{"ru", "FAIL  файлы дополнений пресетов: R" + addon + "/ отсутствует -> "},
        {"en", "FAIL  preset addon files: R" + addon + "/ is missing -> "}}},
      {"addon file missing",
       [addon](TestHost& h) { fs::remove(h.Path(addon + "/qxfs")); },
       {{"ru", "FAIL  файлы дополнений пресетов: R" + addon + "/qxfs отсутствует -> "},
        {"en", "FAIL  preset addon files: R" + addon + "/qxfs is missing -> "}}},
      {"no processor",
       [](TestHost& h) { h.WriteFile("/proc/cpuinfo", "model name : x\n"); },
       {{"ru", "FAIL  ресурсы хоста: в R/proc/cpuinfo нет ни одной строки processor -> "},
        {"en", "FAIL  host totals: no processor in R/proc/cpuinfo -> "}}},
      {"cpuinfo is a FIFO",
       [](TestHost& h) {
         fs::remove(h.Path("/proc/cpuinfo"));
         // Opening this FIFO for reading would normally block as well, so the totals check must
         // look at the file type before it reads.
         ASSERT_EQ(::mkfifo(h.Path("/proc/cpuinfo").c_str(), 0600), 0);
       },
       {{"ru", "FAIL  ресурсы хоста: R/proc/cpuinfo — FIFO, а не обычный файл -> "},
        {"en", "FAIL  host totals: R/proc/cpuinfo is a FIFO, not a regular file -> "}}},
  };
  for (const Case& c : cases) {
    // Runs over all languages the program knows, not a fixed pair, so a newly added language needs
    // a text in every case above.
    for (const Lang lang : Lang::All()) {
      SCOPED_TRACE(c.what + " " + std::string(LangCode(lang)));
      // Checked before the at() below, which would throw for a missing language without saying
      // which case lacks it.
      ASSERT_TRUE(c.line.contains(LangCode(lang)));
      TestHost host;
      InstallPlugin(host);
      c.brk(host);
      AnswerQueries(host);
      // The first locale prefix in the language's own record serves as LANG, so no locale name has
      // to be repeated here.
      const Outcome o = host.Run(Check(std::string(lang.Record().locale_prefixes[0])));
      std::vector<std::string> broken;
      for (const std::string& line : CheckLines(o.out))
        if (line.rfind("ok    ", 0) != 0) broken.push_back(line);
      EXPECT_EQ(broken.size(), 1u) << o.out;
      if (broken.size() != 1) continue;  // the other cases still run
      std::string want = c.line.at(LangCode(lang));
      // Only the "R" is replaced and its slash stays: with a root of /tmp/h, "R/var/log" becomes
      // "/tmp/h/var/log". Each expected text holds "R/" once, so the first match is the right one.
      want.replace(want.find("R/"), 1, host.Root());
      // Cuts after the arrow, whose four characters are the + 4. In a line without an arrow npos +
      // 4 wraps round to 3, which leaves "FAI" or the like and fails the comparison.
      EXPECT_EQ(broken[0].substr(0, broken[0].find(" -> ") + 4), want);
    }
  }
}

// Each query is made to misbehave in turn while the others answer normally; the rest of the report
// must not change.
TEST(SelfCheck, QueriesThatPrintWithoutEndOrHoldTheirOutputFailTheirCheckAlone) {
  struct Query {
    std::string tool;
    std::vector<std::string> args;
    std::string subject;
    // As the finding prints it. The panel's user list has half the bound of the other two queries.
    std::string limit;  // of its output
  } queries[] = {
      {"qxctl", {"list-user", "--json", "--raw"}, "limits listing", "16 MiB"},
      {"zbrctl", {"--show-mode"}, "isolation mode", "16 MiB"},
      {"mgrctl", {"-m", "ispmgr", "user"}, "panel users", "8 MiB"},
  };
  // 192 MiB, well above the largest output bound of 16 MiB. A -check that kept an endless answer
  // instead of cutting it off would run into this cap.
  const uint64_t kAddressSpace = uint64_t{192} << 20;
  /// -check with `query` answered as `how` says ("forever", "linger" or
  /// an exit status) with `output`.
  const auto check = [&](const Query& query, const std::string& how, const std::string& output) {
    // The host lives only for this call; the outcome is returned by value and outlasts it.
    TestHost host;
    InstallPlugin(host);
    // Added before the normal answers, so for this one query it takes precedence over the healthy
    // answer.
    host.AnswerAs(query.tool, query.args, output, how);
    AnswerQueries(host);
    Outcome o = host.Run(WithAddressSpace(Check(), kAddressSpace));
    // Puts a fixed word in place of the host's root, because the outputs of two different hosts
    // are compared below. The replacement does not contain the root path, so the loop ends.
    for (size_t at; (at = o.out.find(host.Root())) != std::string::npos;)
      o.out.replace(at, host.Root().size(), "ROOT");
    return o;
  };
  for (const Query& q : queries) {
    SCOPED_TRACE(q.tool);
    // Lines long enough that the bound on bytes is passed first.
    const Outcome endless =
        check(q, "forever", "name=web1 active=on fullname=Web preset=basic comment=" +
                                std::string(40, 'x') + "\n");
    // The baseline: the same query ended by signal 9 with no output, which should read the same
    // except for the reason given.
    const Outcome killed = check(q, "-9", "");
    std::vector<std::string> broken;
    for (const std::string& line : CheckLines(endless.out))
      if (line.rfind("ok    ", 0) != 0) broken.push_back(line);
    ASSERT_EQ(broken.size(), 1u) << endless.out;
    EXPECT_EQ(broken[0].rfind("FAIL  " + q.subject, 0), 0u) << broken[0];
    const std::string why = "signal: Killed, printed more than " + q.limit;
    EXPECT_NE(broken[0].find(": " + why + " -> "), std::string::npos) << broken[0];
    // Otherwise as a query that is killed.
    std::string want = killed.out;
    // 14 is the length of "signal: Killed". Adding the reason at that one place turns the baseline
    // into the expected output.
    want.replace(want.find("signal: Killed"), 14, why);
    // Comparing the whole text shows that the other 18 checks, the advice and the count are the
    // same in both runs.
    EXPECT_EQ(endless.out, want);
    EXPECT_EQ(endless.status, 1);
    EXPECT_EQ(endless.err, "");
  }
  // A query that leaves a child holding its output is given up on at the
  // time limit.
  const Outcome lingering = check(queries[2], "linger", "name=web1\n");
  // The tool itself exits with status 0, but its output stays open in the child, so the end of the
  // answer is never seen. A good exit status therefore does not save the check.
  EXPECT_NE(lingering.out.find("FAIL  panel users (mgrctl -m ispmgr user): mgrctl -m ispmgr user: "
                               "exit status 0, no answer within 10 s -> "),
            std::string::npos)
      << lingering.out;
  EXPECT_EQ(lingering.status, 1);
}

TEST(SelfCheck, LargeAnswersOfABusyHostAreCounted) {
  // The same 192 MiB cap as for the endless answers, here to show that large but valid answers fit
  // within it.
  const uint64_t kAddressSpace = uint64_t{192} << 20;
  TestHost host;
  InstallPlugin(host);
  // The array is left open: the loop appends the user records and the Answer call below adds the
  // closing brackets.
  std::string listing = "{\"err\":\"\",\"data\":[{\"Id\":1,\"Cpu\":100,\"Pmem\":-1,"
                        "\"Smem\":-1,\"Nproc\":0,\"Uname\":\"default\"}";
  std::string users;
  for (int i = 1; i <= 10000; ++i) {
    const std::string name = "user" + std::to_string(i);
    // Id 1 belongs to the default record, so user1 gets 2 and user10000 gets 10001. A record is at
    // most 80 bytes, which keeps the listing to about 800 KB, far below its 16 MiB bound.
    listing += ",{\"Id\":" + std::to_string(i + 1) + ",\"Cpu\":50,\"Pmem\":1073741824,"
               "\"Smem\":0,\"Nproc\":64,\"Uname\":\"" + name + "\"}";
    // The same names as in the listing, so that every panel user has a record. At most 57 bytes a
    // line make about 570 KB, below the 8 MiB bound.
    users += "name=" + name + " active=on fullname=User" + std::to_string(i) + " preset=basic\n";
  }
  host.Answer("qxctl", {"list-user", "--json", "--raw"}, listing + "]}\n");
  host.Answer("mgrctl", {"-m", "ispmgr", "user"}, users);
  // Supplies the isolation mode; its small qxctl and mgrctl answers come after the large ones and
  // are not used.
  AnswerQueries(host);
  const Outcome o = host.Run(WithAddressSpace(Check(), kAddressSpace));
  EXPECT_EQ(o.status, 0) << o.out;
  EXPECT_NE(o.out.find("ok    limits listing (qxctl list-user --json --raw): 10000 records and "
                       "the defaults\n"),
            std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("ok    panel users (mgrctl -m ispmgr user): 10000 users\n"),
            std::string::npos)
      << o.out;
  // The comparison has to cover all 10000 names: a single one without a record would turn this
  // line into a warning.
  EXPECT_NE(o.out.find("ok    limits records of the panel users: every panel user has one\n"),
            std::string::npos)
      << o.out;
}

TEST(SelfCheck, RunsNoProgramButTheQueries) {
  // Without strace there is no record of the programs started, so the test is skipped and not
  // failed.
  if (!fs::exists("/usr/bin/strace")) GTEST_SKIP() << "no strace";
  TestHost host;
  InstallPlugin(host);
  AnswerQueries(host);
  const std::string trace = host.Root() + "/.trace";
  // strace follows child processes (-f), records only execve and leaves out signal lines. -v and
  // the string limit of 4096 keep it from shortening the arguments, which are compared in full
  // below.
  const Outcome o =
      host.Run({.args = {"-check"},
                .wrapper = {"/usr/bin/strace", "-f", "-qq", "-v", "-s", "4096", "-e",
                            "trace=execve", "-e", "signal=none", "-o", trace}});
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  // Every execve that succeeded, by its arguments.
  std::vector<std::string> runs;
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) {
    // Failed attempts, such as those of a search along PATH, return -1 and are no program run. The
    // text is searched for anywhere in the line, because with -f a process id can stand before it.
    if (line.find("execve(") == std::string::npos || line.find(") = 0") == std::string::npos)
      continue;
    const size_t args = line.find(", [");
    // Cuts out the argument array with its brackets. In execve("/x", ["x"], ...) the ", [" is at
    // 11 and the "], " at 17, so 17 - 11 - 1 = 5 characters from 13 give ["x"].
    runs.push_back(line.substr(args + 2, line.find("], ", args) - args - 1));
  }
  // The program itself and its three queries. A shell or helper started on the way would add a
  // further entry.
  ASSERT_EQ(runs.size(), 4u) << o.out;
  EXPECT_EQ(runs[0], "[\"" QX_SANDBOX_BIN "\", \"-check\"]");
  EXPECT_EQ(runs[1], "[\"qxctl\", \"list-user\", \"--json\", \"--raw\"]");
  // mgrctl is started by its full path under the host's root, while the two tools before it are
  // given by bare name as their first argument.
  EXPECT_EQ(runs[2], "[\"zbrctl\", \"--show-mode\"]");
  EXPECT_EQ(runs[3], "[\"" + host.Path("/usr/local/mgr5/sbin/mgrctl") +
                         "\", \"-m\", \"ispmgr\", \"user\"]");
}

TEST(SelfCheck, VersionIsThePackagesVersion) {
  TestHost host;
  // Neither InstallPlugin nor AnswerQueries is called: -version has to work with nothing set up.
  const Outcome o = host.Run({.args = {"-version"}});
  EXPECT_EQ(o.status, 0);
  // QX_VERSION is a string literal that the compiler joins to its neighbours. The whole output is
  // compared, so an extra line would fail.
  EXPECT_EQ(o.out, "qx-isp-plugin " QX_VERSION "\n");
  EXPECT_EQ(o.err, "");
  EXPECT_TRUE(host.Calls().empty());
}

}  // namespace
}  // namespace qx::testing
