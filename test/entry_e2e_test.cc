// The plugin as the panel starts it: options, run modes, the time limit,
// the log, the answer on stdout.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "test_host.h"

namespace qx::testing {
namespace {

// The whole answer is compared, so one document covers several rules: the breaks between tags go,
// the spaces inside " x " stay as text, and the self-closed b comes back as a start and an end
// tag.
TEST(Entry, AnswerHasNoSpaceBetweenTagsAndNoTrailingNewline) {
  TestHost host;
  const Outcome o = host.Run({.stdin_doc = "<doc>\n  <a> x </a>\n  <b/>\n</doc>"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><doc><a> x </a><b></b></doc>");
  EXPECT_EQ(o.err, "");
}

TEST(Entry, EmptyStdinIsServedAtOnce) {
  TestHost host;
  const Outcome o = host.Run({});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
}

// The write end of stdin stays open and nothing is sent, so no end of file can arrive. The run
// must end on its own time limit, which counts as a normal end: status 0 and no answer.
TEST(Entry, SilentStdinTimesOut) {
  TestHost host;
  const Outcome o = host.Run({.keep_stdin_open = true});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "Таймаут: данных в stdin нет.\n");
}

TEST(Entry, HelpAndBadOptions) {
  TestHost host;
  Outcome o = host.Run({.args = {"-h"}});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "");
  EXPECT_NE(o.err.find("Usage of "), std::string::npos);
  EXPECT_NE(o.err.find("  -xml\n    \tВключить режим вывода xml при отладке\n"), std::string::npos);

  o = host.Run({.args = {"-verbose"}});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  // rfind with position 0 can match at the very start alone, so a result of 0 means the text
  // begins with this message; nothing may be printed before it.
  EXPECT_EQ(o.err.rfind("flag provided but not defined: -verbose\nUsage of ", 0), 0u) << o.err;
}

TEST(Entry, InitAsksThePanelToRestartAndOverridesDebug) {
  TestHost host;
  const Outcome o = host.Run({.args = {"-init", "-debug"}});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(host.Calls(), (std::vector<std::vector<std::string>>{{"mgrctl", "-m", "ispmgr", "exit"}}));

  // The preset addon files, empty; a second run leaves what is there.
  const std::string dir = host.Path("/usr/local/mgr5/etc/sql/preset.addon/");
  const std::vector<std::string> files = AddonFiles();
  // The count rules out extra entries and the loop below finds each expected name, so together
  // they prove the folder holds exactly the AddonFiles() set. A default-constructed
  // directory_iterator is the end of the range.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                          std::filesystem::directory_iterator()),
            std::ssize(files));
  for (const std::string& file : files) {
    struct stat st;
    ASSERT_EQ(stat((dir + file).c_str(), &st), 0) << file;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << file;
    EXPECT_EQ(st.st_size, 0) << file;
  }
  // One file gets content and another is removed before the second run: the first must not be
  // truncated, the second must be made again.
  host.WriteFile("/usr/local/mgr5/etc/sql/preset.addon/qxcpu", "kept");
  std::filesystem::remove(dir + "qxproctype");
  EXPECT_EQ(host.Run({.args = {"-init"}}).status, 0);
  EXPECT_EQ(host.ReadFile("/usr/local/mgr5/etc/sql/preset.addon/qxcpu"), "kept");
  EXPECT_TRUE(std::filesystem::exists(dir + "qxproctype"));
}

TEST(Entry, LogFileIsCreated0600AndAppendedTo) {
  TestHost host;
  const std::string log = host.Path("/var/log/qxplugin.log");
  host.Run({.args = {"-init"}});
  struct stat st;
  ASSERT_EQ(stat(log.c_str(), &st), 0);
  // st_mode also carries the file type bits; the mask leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  host.WriteFile("/var/log/qxplugin.log", "earlier line\n");
  // A mode other than 0600 shows whether later runs reset the permissions of a log that already
  // exists. Both a request and an -init run follow, and neither may change the mode or drop the
  // earlier line.
  chmod(log.c_str(), 0640);
  host.Run({.env = {{"ACTION_NAME", "showuserstats"}, {"AUTH_LEVEL", "16"}}});
  host.Run({.args = {"-init"}});
  ASSERT_EQ(stat(log.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(host.LogLines().front(), "earlier line");
}

TEST(Entry, UnopenableLogEndsWithStatus1) {
  TestHost host;
  // rmdir removes an empty folder, so this has to come before any run has made the log. With the
  // folder gone the log cannot be created, and even -h, which otherwise ends with status 0, must
  // fail.
  rmdir(host.Path("/var/log").c_str());
  const Outcome o = host.Run({.args = {"-h"}});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("Не удалось открыть файл для логирования: "), std::string::npos);
  // "YYYY/MM/DD HH:MM:SS " before the message.
  EXPECT_EQ(o.err[4], '/');
  // The date fills indexes 0 to 9, with its first slash at 4, so the space before the time is at
  // 10.
  EXPECT_EQ(o.err[10], ' ');
}

TEST(Entry, AFifoLogIsWrittenWithAReaderAndFailsAtOnceWithout) {
  struct Case {
    std::string name;
    Request req;
    std::string entry;  ///< what its log holds
    std::vector<std::vector<std::string>> calls;
  };
  const std::vector<Case> cases = {
      {"request", {.env = {{"ACTION_NAME", "showuserstats"}, {"AUTH_LEVEL", "16"}}},
       "\"msg\":\"ACTION\",\"name\":\"showuserstats\"",
       {{"qx-stats", "--period=1h", "--user", "", "--isp", "-m", "10"}}},
      {"-init", {.args = {"-init"}}, "", {{"mgrctl", "-m", "ispmgr", "exit"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestHost host;
    const std::string log = host.Path("/var/log/qxplugin.log");
    // The FIFO must stand in the log's place before the first run, or the plugin would create a
    // regular file there.
    ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);

    // Nobody reads: the open fails instead of waiting for a reader.
    Outcome o = host.Run(c.req);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("Не удалось открыть файл для логирования: open " + log +
                         ": No such device or address\n"),
              std::string::npos)
        << o.err;
    // The log is opened before any tool is run, so a failed open leaves the panel and the
    // statistics untouched. It also means the calls compared further down all come from the second
    // run.
    EXPECT_TRUE(host.Calls().empty());

    // A reader gets the entries, and the run goes on as with a file.
    const int reader = open(log.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Opening the read end with O_NONBLOCK returns at once though there is no writer yet. The
    // descriptor has to stay open during the run, since a FIFO without a reader refuses a
    // non-blocking writer with ENXIO.
    ASSERT_GE(reader, 0);
    o = host.Run(c.req);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(host.Calls(), c.calls);
    char buf[65536];
    const ssize_t n = read(reader, buf, sizeof buf);
    close(reader);
    // For -init nothing was written and the writer is gone, so read returns 0; that and a failed
    // read (-1) both become an empty string.
    const std::string entries = n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
    if (c.entry.empty()) {
      EXPECT_EQ(entries, "");
    } else {
      EXPECT_NE(entries.find(c.entry), std::string::npos) << entries;
      EXPECT_EQ(entries.back(), '\n');
    }
  }
}

/// A document of about 2 MB, far beyond what a pipe holds.
std::string LargeDocument() {
  std::string doc = "<doc>";
  // Each element is 17 bytes, so the document has 1,700,000 bytes plus 11 for the doc tags,
  // against the 64 KiB a Linux pipe holds by default.
  for (int i = 0; i < 100000; ++i) doc += "<a>0123456789</a>";
  return doc + "</doc>";
}

TEST(Entry, ReaderThatGoesAwayEndsNothingAndIsReported) {
  TestHost host;
  // The panel closes our stdout before it takes the answer.
  Outcome o = host.Run({.stdin_doc = LargeDocument(), .stdout_unread = true});
  // Writing to a pipe without a reader raises SIGPIPE, which by default kills the process. Status
  // 0 together with the "Broken pipe" text shows that the write failed with an error instead.
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.err.find(" Не удалось вывести ответ: write: Broken pipe\n"), std::string::npos)
      << o.err;
  ASSERT_EQ(host.LogLines().size(), 1u);
  EXPECT_EQ(WithoutTime(host.LogLines()[0]),
            R"({"level":"ERROR","time":"T","msg":"answer not written",)"
            R"("error":"write: Broken pipe"})");
}

TEST(Entry, AFullNonBlockingStdoutGetsTheWholeAnswer) {
  TestHost host;
  // The answer over an ordinary blocking stdout is the reference. On a full non-blocking pipe
  // write fails with EAGAIN, so the second run must wait and carry on from where it stopped.
  const std::string want = host.Run({.stdin_doc = LargeDocument()}).out;
  ASSERT_GT(want.size(), 1000000u);
  const Outcome o = host.Run({.stdin_doc = LargeDocument(), .stdout_nonblocking = true});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out.size(), want.size());
  // Compared as a bool so that a mismatch does not print two answers of over a megabyte each.
  EXPECT_TRUE(o.out == want);
  EXPECT_EQ(o.err, "");
}

// open() takes the lowest free descriptor number, so a process started without 1 or 2 could get
// its log under that number and then mix answers or messages into it.
TEST(Entry, ClosedStandardStreamsNeverReachTheLog) {
  // Started without stdout, then without stderr, a request whose answer
  // and diagnostics would land in the log if it took their number.
  for (const int fd : {1, 2}) {
    TestHost host;
    // The failing listing makes the request produce both an error document for stdout and a
    // message for stderr, so there is output for whichever stream is closed.
    host.Answer("qxctl", {"list-user"}, "", 1);
    const Outcome o = host.Run({.env = {{"ACTION_NAME", "user.edit"}, {"AUTH_LEVEL", "30"},
                                        {"PARAM_elid", "web1"}},
                                .stdin_doc = "<doc></doc>",
                                .closed_fds = {fd}});
    EXPECT_EQ(o.status, 0) << fd;
    // The stream that stayed open is checked: with stderr closed the answer must still arrive,
    // with stdout closed the message must.
    if (fd == 2) {
      EXPECT_EQ(o.out, ErrorAnswer("QX user info get error"));
    } else {
      EXPECT_EQ(o.err, "QX user info get error\n");
    }
    for (const std::string& line : host.LogLines()) {
      EXPECT_EQ(line.rfind("{\"level\":", 0), 0u) << fd << ": " << line;
    }
  }
}

TEST(Entry, AStdinClosedAtStartIsSaidAndServedAsAnEmptyDocument) {
  // The second host serves a truly empty stdin and supplies the expected answer, messages and log
  // length. The closed stdin may differ from it by one message and one log entry, both coming
  // first.
  TestHost host, served_empty;
  const Outcome empty = served_empty.Run({});
  const Outcome o = host.Run({.stdin_doc = "<doc/>", .closed_fds = {0}});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, empty.out);
  EXPECT_EQ(o.err, "Ошибка при получении данных: read /dev/stdin: Bad file descriptor\n" + empty.err);
  std::vector<std::string> lines = host.LogLines();
  ASSERT_EQ(lines.size(), served_empty.LogLines().size() + 1);
  EXPECT_EQ(WithoutTime(lines[0]), R"({"level":"ERROR","time":"T","msg":"request not read",)"
                                   R"("error":"read /dev/stdin: Bad file descriptor"})");
}

TEST(Entry, InitReportsEveryFailureWithStatus1) {
  struct Case {
    const char* what;
    bool folder_blocked;  // a file where the addon folder's parent belongs
    bool mgrctl_missing;
    std::vector<std::string> printed;
    // Last and defaulted, so rows without a link can leave it out.
    bool dangling_link = false;  // a link to nowhere where qxcpu belongs
  } cases[] = {
      {"the addon folder cannot be made", true, false,
       {"Не удалось создать файлы пресетов: stat "}},
      {"a link to nowhere in place of a file", false, false,
       {"/preset.addon/qxcpu: a symbolic link to a missing file is in its place\n"},
       true},
      {"the panel cannot be restarted", false, true,
       {"Не удалось перезапустить панель: mgrctl -m ispmgr exit: not started: No such file or "
        "directory\n"}},
      {"both", true, true, {"Не удалось создать файлы пресетов: ", "Не удалось перезапустить "}},
  };
  for (const Case& c : cases) {
    TestHost host;
    if (c.folder_blocked) {
      // A regular file takes the place of the folder, so preset.addon cannot be made below it. The
      // folder has to be removed first for the file to be written under its name.
      std::filesystem::remove_all(host.Path("/usr/local/mgr5/etc/sql"));
      host.WriteFile("/usr/local/mgr5/etc/sql", "");
    }
    if (c.mgrctl_missing) std::filesystem::remove(host.Path("/usr/local/mgr5/sbin/mgrctl"));
    const std::string addon = host.Path("/usr/local/mgr5/etc/sql/preset.addon/");
    if (c.dangling_link) {
      std::filesystem::create_directories(addon);
      // The target does not exist, so the link itself is there while following it finds nothing.
      // The run must report this, not take the file as present.
      std::filesystem::create_symlink(host.Path("/nowhere"), addon + "qxcpu");
    }
    const Outcome o = host.Run({.args = {"-init"}});
    // Every other file is made all the same.
    if (c.dangling_link) EXPECT_TRUE(std::filesystem::exists(addon + "qxproctype"));
    EXPECT_EQ(o.status, 1) << c.what;
    EXPECT_EQ(o.out, "") << c.what;
    for (const std::string& text : c.printed) {
      EXPECT_NE(o.err.find(text), std::string::npos) << c.what << ": " << o.err;
    }
    // The panel is restarted whatever became of the files.
    if (!c.mgrctl_missing) {
      // Checked where mgrctl exists, because the fake tool itself records the calls; once removed
      // it leaves no trace.
      EXPECT_EQ(host.Calls(), (std::vector<std::vector<std::string>>{{"mgrctl", "-m", "ispmgr",
                                                                      "exit"}}));
    }
    int errors = 0;
    for (const std::string& line : host.LogLines()) {
      errors += line.find(R"("level":"ERROR")") != std::string::npos;
    }
    // The number of expected texts doubles as the number of ERROR entries: one for a single
    // failure, two for "both". Each failure is thus logged once as well as printed.
    EXPECT_EQ(errors, static_cast<int>(c.printed.size())) << c.what;
  }
}

}  // namespace
}  // namespace qx::testing
