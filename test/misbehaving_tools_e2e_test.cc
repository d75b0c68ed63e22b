// Tools that print without end, print a lot, or leave a child holding
// their output, on the demo's simulated host: every request and -check
// ends, with the failed run traced or with the right answer, within 192 MiB
// of address space.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <array>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "base/runner.h"
#include "pages/list_inserts.h"
#include "test_host.h"
#include "tools/mgrctl.h"

namespace qx::testing {
namespace {

namespace fs = std::filesystem;

/// The most address space the plugin may use: 192 MiB.
constexpr uint64_t kAddressSpace = uint64_t{192} << 20;
/// What a tool that prints without end prints again and again: a line
/// long enough that the bound on bytes is passed before the one on lines.
const std::string kEndlessLine =
    "name=web1 active=on fullname=Ivanov preset=basic comment=a-line-like-the-panel-prints\n";

/// How a run of the call `args` ended by the output limit reads, after
/// how it ended: the panel's user list and a user's form have lower limits.
std::string PastLimit(const std::string& args) {
  const OutputLimit& limit = args == "-m\tispmgr\tuser\t"                 ? kUserListLimit
                             : args.starts_with("-m\tispmgr\tuser.edit\t") ? kUserFormLimit
                                                                           : kOutputLimit;
  return ", " + OutputLimitError(limit, true);
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Makes `host` the demo's simulated host: its users, host totals and the
/// fake tools' answers.
void DemoHost(TestHost& host) {
  fs::copy(QX_SOURCE_DIR "/demo/host", host.Root(),
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  std::string passwd = host.ReadFile("/etc/passwd");
  for (size_t at; (at = passwd.find(":/var/www/")) != std::string::npos;)
    passwd.replace(at, 1, ":" + host.Root());
  host.WriteFile("/etc/passwd", passwd);
  fs::create_directories(host.Path("/var/www/web1"));
  fs::create_directories(host.Path("/var/www/web2"));
}

/// The demo request `name` (demo/requests/NAME.env and .xml), with `more`
/// variables.
Request DemoRequest(const std::string& name,
                    std::vector<std::pair<std::string, std::string>> more = {}) {
  Request req;
  std::istringstream env(Slurp(QX_SOURCE_DIR "/demo/requests/" + name + ".env"));
  for (std::string line; std::getline(env, line);) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) req.env.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  // A later value of a name replaces the earlier one.
  for (const auto& var : more) {
    std::erase_if(req.env, [&](const auto& kv) { return kv.first == var.first; });
    req.env.push_back(var);
  }
  req.stdin_doc = Slurp(QX_SOURCE_DIR "/demo/requests/" + name + ".xml");
  return req;
}

/// Has the fake tool `tool` answer calls whose argument line begins with
/// `pattern` (escaped as the calls file has it) with `output` and `status`
/// (a number, "forever" or "linger") by the rule file `rule`: "0" comes
/// before "00", which comes before the demo's rules.
void AddRule(const TestHost& host, const std::string& rule, const std::string& tool,
             const std::string& pattern, const std::string& status, const std::string& output) {
  std::ofstream(host.Root() + "/fake/" + tool + "/" + rule, std::ios::binary | std::ios::trunc)
      << pattern << "\n" << status << "\n" << output;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

/// The lines of `text` in order: calls made at once come in any order.
std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

/// What a run left: its outcome, the tools' calls and the log (without
/// times), one text.
struct Trace {
  Outcome outcome;
  std::string calls;
  std::string log;
};

/// A request of the table below and the name it goes by.
struct Served {
  std::string name;
  Request req;
  /// Added to the demo's answers first: {tool, pattern, status, output}.
  std::vector<std::array<std::string, 4>> rules = {};
};

std::vector<Served> Requests() {
  const std::string removal = Fixture("site_edit_user_delete.xml");
  Request ondelete;
  ondelete.env = {{"ACTION_NAME", "user.ondelete"}, {"AUTH_USER", "root"}, {"AUTH_LEVEL", "30"},
                  {"PARAM_user", "web1"}};
  ondelete.stdin_doc = removal;
  return {
      {"user-edit", DemoRequest("user-edit")},
      {"user-edit with a preset picked",
       DemoRequest("user-edit", {{"PARAM_sv_field", "preset"}, {"PARAM_preset", "basic"}})},
      {"user-edit-save", DemoRequest("user-edit-save")},
      {"srvparam", DemoRequest("srvparam")},
      {"srvparam-save",
       DemoRequest("srvparam", {{"REQUEST_METHOD", "POST"}, {"PARAM_sok", "ok"},
                                {"PARAM_qxfs", "off"}})},
      {"preset-edit", DemoRequest("preset-edit")},
      {"site-edit", DemoRequest("site-edit")},
      {"showstatqx", DemoRequest("showstatqx")},
      {"showuserstats", DemoRequest("showuserstats")},
      {"showactiveqx", DemoRequest("showactiveqx")},
      {"showactiveqx-container", DemoRequest("showactiveqx-container")},
      {"user.ondelete", ondelete},
      // The notification of a removal that failed.
      {"user.ondelete failing", ondelete, {{"qxctl", "delete-user\t", "-9"}}},
      {"-init", Request{.args = {"-init"}}},
  };
}

/// The lines of `err` without the date and time that begin plain log
/// lines ("2026/12/18 03:12:59 "), each ended by a newline.
std::string WithoutDates(const std::string& err) {
  static constexpr std::string_view kShape = "0000/00/00 00:00:00 ";
  std::string out;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    bool dated = line.size() >= kShape.size();
    for (size_t i = 0; dated && i < kShape.size(); ++i)
      dated = kShape[i] == '0' ? std::isdigit(static_cast<unsigned char>(line[i])) != 0
                               : line[i] == kShape[i];
    out += (dated ? line.substr(kShape.size()) : line) + "\n";
  }
  return out;
}

/// Runs `served` with its rules and the calls of `tool` whose arguments
/// begin with `call` answered with `status` and `output` (no `tool`: as
/// the demo host answers).
Trace RunWith(const Served& served, const std::string& tool, const std::string& call,
              const std::string& status, const std::string& output) {
  TestHost host;
  DemoHost(host);
  for (const auto& [t, pattern, st, out] : served.rules) AddRule(host, "00", t, pattern, st, out);
  if (!tool.empty()) AddRule(host, "0", tool, call, status, output);
  Trace t;
  t.outcome = host.Run(WithAddressSpace(served.req, kAddressSpace));
  t.calls = Slurp(host.Root() + "/calls");
  for (const std::string& line : host.LogLines()) t.log += WithoutTime(line) + "\n";
  // The same for every host, and without the dates of stderr's lines.
  for (std::string* text : {&t.outcome.out, &t.outcome.err, &t.calls, &t.log})
    *text = ReplaceAll(*text, host.Root(), "ROOT");
  t.outcome.err = WithoutDates(t.outcome.err);
  return t;
}

TEST(MisbehavingTools, EndlessOutputFailsTheRunAsAnExitWouldWithinTheMemoryBound) {
  for (const Served& served : Requests()) {
    // Every call the request makes, as it makes them on a healthy host.
    std::set<std::string> calls;
    {
      const Trace clean = RunWith(served, "", "", "", "");
      std::istringstream in(clean.calls);
      for (std::string line; std::getline(in, line);) calls.insert(line);
    }
    ASSERT_FALSE(calls.empty()) << served.name;
    for (const std::string& call : calls) {
      const std::string tool = call.substr(0, call.find('\t'));
      const std::string args = call.substr(tool.size() + 1);
      SCOPED_TRACE(served.name + ": " + call);
      const Trace endless = RunWith(served, tool, args, "forever", kEndlessLine);
      const Trace exited = RunWith(served, tool, args, "1", "");
      const Trace ended = RunWith(served, tool, args, "-15", "");
      // The answer is the one a tool that exits 1 gets.
      EXPECT_EQ(endless.outcome.status, exited.outcome.status);
      EXPECT_EQ(endless.outcome.out, exited.outcome.out);
      // And it is traced as a run that a signal ended, saying why.
      ASSERT_NE(ended.log.find("\"status\":\"signal: Terminated\""), std::string::npos)
          << ended.log;
      const auto why = [&](const std::string& text) {
        return ReplaceAll(text, "signal: Terminated", "signal: Killed" + PastLimit(args));
      };
      EXPECT_EQ(endless.log, why(ended.log));
      EXPECT_EQ(SortedLines(endless.calls), SortedLines(why(ended.calls)));
      EXPECT_EQ(endless.outcome.err, why(ended.outcome.err));
    }
  }
}

/// `n` rows made by `row` from their number, joined.
std::string Rows(int n, const std::function<std::string(int)>& row) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += row(i);
  return text;
}

/// A limits listing of 10,000 users besides the demo's own records.
std::string LargeListing() {
  const std::string demo = Slurp(QX_SOURCE_DIR "/demo/host/fake/qxctl/0000");
  // The demo's rule: pattern, status, then the listing, whose rows follow
  // "[": the new rows go before the demo's.
  std::string listing = demo.substr(demo.find('\n', demo.find('\n') + 1) + 1);
  const size_t rows = listing.find('[') + 1;
  listing.insert(rows, Rows(10000, [](int i) {
    return "{\"Id\":" + std::to_string(10000 + i) + ",\"Cpu\":100,\"Pmem\":1073741824,"
           "\"Smem\":0,\"Nproc\":64,\"Uname\":\"user" + std::to_string(i) + "\"},";
  }));
  return listing;
}

TEST(MisbehavingTools, LargeLegitimateOutputsGetTheRightAnswerWithinTheMemoryBound) {
  // The user form of web1 with 10,000 more users in the listing is the
  // same form.
  {
    const Served form{"user-edit", DemoRequest("user-edit")};
    const Trace small = RunWith(form, "", "", "", "");
    const Trace large = RunWith(form, "qxctl", "list-user\t", "0", LargeListing());
    EXPECT_EQ(large.outcome.out, small.outcome.out);
    EXPECT_EQ(large.log, small.log);
  }
  // The statistics list of 10,000 panel users has a row for each.
  {
    const Served list{"showstatqx", DemoRequest("showstatqx")};
    const Trace t = RunWith(list, "mgrctl", "-m\tispmgr\tuser\t", "0", Rows(10000, [](int i) {
      return "name=user" + std::to_string(i) + " active=on fullname=User" + std::to_string(i) +
             " preset=basic\n";
    }));
    EXPECT_EQ(t.outcome.status, 0);
    EXPECT_EQ(Count(t.outcome.out, "<user>user"), 10000) << t.log;
    EXPECT_NE(t.outcome.out.find("<user>user10000</user>"), std::string::npos);
  }
  // A user list just within its limit, every character of it escaped
  // (five times as long) on the page.
  {
    const Served list{"showstatqx", DemoRequest("showstatqx")};
    const size_t amps = (size_t{8} << 20) - 100;
    const Trace t = RunWith(list, "mgrctl", "-m\tispmgr\tuser\t", "0",
                            "name=" + std::string(amps, '&') + " active=on\n");
    EXPECT_EQ(t.outcome.status, 0);
    EXPECT_EQ(Count(t.outcome.out, "&amp;"), static_cast<int>(amps)) << t.log;
  }
  // A container of 10,000 processes shows them all.
  {
    const Served list{"showactiveqx-container", DemoRequest("showactiveqx-container")};
    const std::string elem = "<elem>\n  <ID></ID>\n  <PNO>1</PNO>\n  <COM>php-fpm: pool web1</COM>\n"
                             "  <PID>";
    const std::string rest = "</PID>\n  <CPU>0.1</CPU>\n  <MEM>0.8</MEM>\n  <VMEM>212M</VMEM>\n"
                             "</elem>\n";
    const std::string listing =
        "<elem>\n  <ID>1001</ID>\n  <PNO>1</PNO>\n  <COM>php-fpm: master process</COM>\n  "
        "<PID>1</PID>\n  <CPU>0.1</CPU>\n  <MEM>0.8</MEM>\n  <VMEM>212M</VMEM>\n</elem>\n" +
        Rows(10000, [&](int i) { return elem + std::to_string(100000 + i) + rest; });
    const Trace t = RunWith(list, "qxps", "-p\t", "0", listing);
    EXPECT_EQ(t.outcome.status, 0);
    EXPECT_EQ(Count(t.outcome.out, "<PID>1"), 10001) << t.log;
    EXPECT_NE(t.outcome.out.find("<PID>110000</PID>"), std::string::npos);
  }
}

TEST(MisbehavingTools, APresetAppliedOverManyUsersWhoseFormsMisbehaveFailsAsAnExitWould) {
  // 40 panel users, whose forms the apply asks for eight at a time.
  const Served apply{"preset-edit over 40 users", DemoRequest("preset-edit"),
                     {{"mgrctl", "-m\tispmgr\tuser\t", "0", Rows(40, [](int i) {
                         return "name=user" + std::to_string(i) + " active=on\n";
                       })}}};
  const std::string form = "-m\tispmgr\tuser.edit\t";
  std::string at_bound;
  while (at_bound.size() + kEndlessLine.size() <= kUserFormLimit.bytes) at_bound += kEndlessLine;
  at_bound.append(kUserFormLimit.bytes - at_bound.size(), 'x');
  std::string short_lines;
  for (int i = 0; i < 500000; ++i) short_lines += "a\n";
  struct Case {
    std::string what;
    std::string status;  ///< how every user's form query ends
    std::string output;  ///< what it prints
    std::string failed;  ///< the status of the failed run it answers as
    std::string why;     ///< what that run's status reads as instead, if anything
  } cases[] = {
      {"at the bound, exit 1", "1", at_bound, "1", ""},
      {"without end", "forever", kEndlessLine, "-15",
       "signal: Killed, " + OutputLimitError(kUserFormLimit, true)},
      {"500,000 short lines", "0", short_lines, "-15",
       "signal: Killed, " + OutputLimitError(kUserFormLimit, false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Trace t = RunWith(apply, "mgrctl", form, c.status, c.output);
    const Trace failed = RunWith(apply, "mgrctl", form, c.failed, "");
    const auto why = [&](const std::string& text) {
      return c.why.empty() ? text : ReplaceAll(text, "signal: Terminated", c.why);
    };
    EXPECT_EQ(t.outcome.status, failed.outcome.status);
    EXPECT_EQ(t.outcome.out, failed.outcome.out);
    EXPECT_EQ(t.outcome.err, failed.outcome.err);
    // Every user's query is traced, and the notice names them all.
    EXPECT_EQ(Count(t.log, "\"args\":\"-m ispmgr user.edit elid=user"), 40) << t.log;
    EXPECT_EQ(t.log, why(failed.log));
    EXPECT_EQ(SortedLines(t.calls), SortedLines(why(failed.calls)));
    EXPECT_NE(t.calls.find("user1, user2, "), std::string::npos) << t.calls;
  }
}

TEST(MisbehavingTools, AContainerPageThatItsDecorationWouldTakePastItsBoundIsAFailedRun) {
  // qxps within its own bound, but with tags that the page multiplies.
  std::string tags;
  for (int i = 0; i < 1500000; ++i) tags += "<metadata>";
  std::string ends;
  for (int i = 0; i < 1400000; ++i) ends += "</messages>";
  const Served overview{"showactiveqx", DemoRequest("showactiveqx")};
  const Served container{"showactiveqx-container", DemoRequest("showactiveqx-container")};
  const struct {
    const Served& served;
    std::string what;
    std::string output;
  } cases[] = {
      {overview, "a toolbar after each tag", tags + "\n"},
      {overview, "a message before each end", ends + "\n"},
      {container, "a toolbar after each tag of a row",
       "<elem>\n  <ID>1001</ID>\n" + tags + "\n</elem>\n"},
  };
  const std::string why = "exit status 0, its page would pass " +
                          std::to_string(kPageLimit >> 20) + " MiB";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.served.name + ": " + c.what);
    const Trace t = RunWith(c.served, "qxps", "", "0", c.output);
    const Trace failed = RunWith(c.served, "qxps", "", "1", "");
    EXPECT_EQ(t.outcome.status, failed.outcome.status);
    EXPECT_EQ(t.outcome.out, failed.outcome.out);
    EXPECT_EQ(t.outcome.err, failed.outcome.err);
    ASSERT_NE(failed.log.find("\"status\":\"exit status 1\""), std::string::npos) << failed.log;
    EXPECT_EQ(t.log, ReplaceAll(failed.log, "exit status 1", why));
    EXPECT_EQ(t.calls, failed.calls);
  }
}

/// `text` with what is said of a file that is too large, and of one that
/// is a FIFO, both as "UNREADABLE".
std::string Unreadable(std::string text) {
  text = ReplaceAll(text, " is a FIFO, not a regular file", " UNREADABLE");
  text = ReplaceAll(text, " — FIFO, а не обычный файл", " UNREADABLE");
  for (size_t at; (at = text.find(" holds more than ")) != std::string::npos;) {
    const size_t end = text.find(" bytes", at);
    if (end == std::string::npos) break;
    text.replace(at, end + 6 - at, " UNREADABLE");
  }
  return text;
}

TEST(MisbehavingTools, FilesOfTenGigabytesReadAsUnreadableOnesWithinTheMemoryBound) {
  const struct {
    std::string file;
    Served served;
  } cases[] = {
      {"/proc/meminfo", {"user-edit", DemoRequest("user-edit")}},
      {"/proc/cpuinfo", {"user-edit", DemoRequest("user-edit")}},
      // The isolation switch looks the user up.
      {"/etc/passwd", {"user-edit-save", DemoRequest("user-edit-save")}},
      {"/tmp/myprogram.pid", {"user-edit", DemoRequest("user-edit")}},
      {"/usr/local/mgr5/etc/xml/ispmgr_mod_qx.xml", {"-check", Request{.args = {"-check"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + ", " + c.served.name);
    const auto run = [&](bool fifo) {
      TestHost host;
      DemoHost(host);
      const std::string path = host.Path(c.file);
      fs::create_directories(fs::path(path).parent_path());
      fs::remove(path);
      if (fifo) {
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
      } else {
        std::ofstream(path, std::ios::binary).put('\n');
        fs::resize_file(path, uint64_t{10} << 30);  // sparse
      }
      Trace t;
      t.outcome = host.Run(WithAddressSpace(c.served.req, kAddressSpace));
      t.calls = Slurp(host.Root() + "/calls");
      for (const std::string& line : host.LogLines()) t.log += WithoutTime(line) + "\n";
      for (std::string* text : {&t.outcome.out, &t.outcome.err, &t.calls, &t.log})
        *text = Unreadable(ReplaceAll(*text, host.Root(), "ROOT"));
      t.outcome.err = WithoutDates(t.outcome.err);
      return t;
    };
    const Trace large = run(false);
    const Trace fifo = run(true);
    EXPECT_EQ(large.outcome.status, fifo.outcome.status);
    EXPECT_EQ(large.outcome.out, fifo.outcome.out);
    EXPECT_EQ(large.outcome.err, fifo.outcome.err);
    EXPECT_EQ(large.log, fifo.log);
    EXPECT_EQ(large.calls, fifo.calls);
    // The file's failure is told where it is told for any file: in the
    // log, or in -check's line.
    if (c.file != "/tmp/myprogram.pid") {
      EXPECT_NE((large.log + large.outcome.out).find("ROOT" + c.file + " UNREADABLE"),
                std::string::npos)
          << large.log << large.outcome.out;
    }
  }
}

}  // namespace
}  // namespace qx::testing
