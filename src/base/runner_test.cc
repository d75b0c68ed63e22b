#include "base/runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <set>

#include "base/log.h"
#include "base/parallel.h"
#include "base/read_buffer.h"
#include "base/seccomp_for_test.h"

#include <string>
#include <vector>

namespace qx {
namespace {

using Lines = std::vector<std::string>;

/// Runs a shell snippet as the program under test.
Lines Sh(const std::string& script) { return RunForLines("/bin/sh", {"-c", script}); }

TEST(RunForLinesTest, SplitsTrimmedOutputIntoLines) {
  struct Case {
    std::string script;
    Lines want;
  } cases[] = {
      {"printf 'one\\n\\ntwo\\n'", {"one", "", "two"}},
      {"printf '  a b  \\n'", {"a b"}},
      {"printf 'x\\r\\ny\\r\\n'", {"x\r", "y"}},
      {"printf '\\t\\v\\f \\n'", {""}},
      {"true", {""}},
      // NBSP, EM SPACE and IDEOGRAPHIC SPACE count as white space too.
      {"printf '\\302\\240\\342\\200\\203v\\343\\200\\200'", {"v"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Sh(c.script), c.want) << c.script;
}

TEST(JoinOutputLines, IsTheOutputLinesJoinedWithoutSeparator) {
  const std::string scripts[] = {
      "printf 'one\\n\\ntwo\\n'",
      "printf '  {\\n \\\"a\\\": 1\\n}\\n\\n'",
      "printf 'x\\r\\ny\\r\\n'",
      "printf '\\n\\n\\nz'",
      "printf '\\t\\v\\f \\n'",
      "true",
      "printf '\\302\\240\\342\\200\\203v\\nw\\343\\200\\200'",
      "head -c 3000000 /dev/zero | tr '\\0' 'x'; printf '\\nend\\n'",
      "echo out; exit 1",
      "echo out; kill -9 $$",
  };
  for (const std::string& script : scripts) {
    std::string want;
    for (const std::string& line : Sh(script)) want += line;
    ReadBuffer buf(64);
    const RunResult run = RunProgramInto("/bin/sh", {"-c", script}, &buf);
    EXPECT_TRUE(JoinOutputLines(run, &buf) == want) << script;
    EXPECT_TRUE(buf.View() == want) << script;
    EXPECT_EQ(std::string_view(buf.data() + buf.size(), 64), std::string(64, '\0')) << script;
  }
  ReadBuffer buf(64);
  EXPECT_FALSE(RunProgramInto("/nonexistent/tool", {}, &buf).started);
  EXPECT_EQ(buf.size(), 0u);
}

TEST(RunForLinesTest, EveryFailureIsOneEmptyLine) {
  EXPECT_EQ(Sh("echo out; exit 1"), Lines{""});
  EXPECT_EQ(Sh("echo out; kill -9 $$"), Lines{""});
  EXPECT_EQ(RunForLines("/nonexistent/tool", {}), Lines{""});
  EXPECT_EQ(RunForLines("no-such-tool-on-path-anywhere", {}), Lines{""});
  EXPECT_EQ(RunForLines("/etc/passwd", {}), Lines{""});  // not executable
}

TEST(RunForLinesTest, ArgumentsPassUnchangedWithoutAShell) {
  EXPECT_EQ(RunForLines("/bin/echo", {"a;b", "$HOME", "", "x y"}), Lines{"a;b $HOME  x y"});
  EXPECT_EQ(RunForLines("printf", {"%s|", "bare name found on PATH"}),
            Lines{"bare name found on PATH|"});
}

TEST(RunForLinesTest, StdinAndStderrAreTheNullDevice) {
  EXPECT_EQ(Sh("cat; echo done; echo noise >&2"), Lines{"done"});
}

TEST(RunForLinesTest, ReadsLargeOutputWhileTheChildRuns) {
  // 8 MB is far beyond a pipe's buffer: a runner that waited first would hang.
  const Lines lines = Sh("head -c 8000000 /dev/zero | tr '\\0' 'x'; echo; echo end");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 8000000u);
  EXPECT_EQ(lines[1], "end");
}

TEST(RunProgram, FeedsStdinWhileReadingOutput) {
  // Ignored as the program ignores it: a child that stops reading must not
  // end this process.
  const auto saved = signal(SIGPIPE, SIG_IGN);
  // 8 MB each way: feeding all before reading, or the reverse, would hang.
  const std::string input(8000000, 'x');
  RunResult r = RunProgram("cat", {}, &input);
  EXPECT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(r.output.size(), input.size());
  EXPECT_EQ(r.output, input);

  r = RunProgram("/bin/sh", {"-c", "head -c 3; echo; exit 4"}, &input);
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.output, "xxx\n");
  // A program that has read what it wanted and exits 0 has not failed.
  r = RunProgram("head", {"-c", "2"}, &input);
  EXPECT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(r.output, "xx");
  signal(SIGPIPE, saved);
}

TEST(RunProgram, FeedsAndReadsWithoutASecondThread) {
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child exits 0 when the program got all of its input back to us,
    // in a process that cannot start a thread; a runner that needed one
    // would throw here and leave the program unwaited.
    signal(SIGPIPE, SIG_IGN);
    if (!WithoutThreads()) ::_exit(2);
    const std::string input(4000000, 'y');
    try {
      const RunResult r = RunProgram("cat", {}, &input);
      ::_exit(r.ok() && r.output == input && ::waitpid(-1, nullptr, WNOHANG) < 0 ? 0 : 3);
    } catch (...) {
      ::_exit(4);
    }
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}

TEST(RunProgram, ChildGetsTheDefaultSigpipeBack) {
  const auto saved = signal(SIGPIPE, SIG_IGN);
  const RunResult r = RunProgram("grep", {"SigIgn", "/proc/self/status"});
  signal(SIGPIPE, saved);
  ASSERT_TRUE(r.ok()) << r.Describe();
  // "SigIgn:\t<hex mask>": bit SIGPIPE - 1 clear.
  const unsigned long long mask = std::stoull(r.output.substr(r.output.find('\t') + 1), nullptr, 16);
  EXPECT_EQ(mask & (1ull << (SIGPIPE - 1)), 0u) << r.output;
}

TEST(RunProgram, ReportsStatusAndSignal) {
  RunResult r = RunProgram("/bin/sh", {"-c", "exit 3"});
  EXPECT_TRUE(r.started);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.Describe(), "exit status 3");

  r = RunProgram("/bin/sh", {"-c", "kill -TERM $$"});
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.signal, 15);

  r = RunProgram("/nonexistent/tool", {});
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.start_errno, ENOENT);
  EXPECT_EQ(r.Describe().rfind("not started: ", 0), 0u);
}

TEST(RunProgram, TimeLimitEndsEveryKindOfHang) {
  // What a hung tool leaves behind ends on its own soon after.
  struct Case {
    std::string script;
    bool into_buffer;  // read as RunProgramInto reads
  } cases[] = {
      {"echo partial; exec sleep 5", false},
      {"echo partial; exec sleep 5", true},
      {"exec >&-; exec sleep 5", false},      // output closed, still running
      {"sleep 5 & echo left behind", false},  // output held by a program left behind
      {"sleep 5 & echo left behind", true},
  };
  SetRunTimeLimit(std::chrono::seconds(1));
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    ReadBuffer buf(64);
    const RunResult r = c.into_buffer ? RunProgramInto("/bin/sh", {"-c", c.script}, &buf)
                                      : RunProgram("/bin/sh", {"-c", c.script});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << c.script;
    EXPECT_FALSE(r.ok()) << c.script;
    EXPECT_NE(r.Describe().find("no answer within 1 s"), std::string::npos)
        << c.script << ": " << r.Describe();
  }
  // A program that ends in time is untouched by the limit.
  const RunResult quick = RunProgram("/bin/sh", {"-c", "echo fine"});
  SetRunTimeLimit(std::nullopt);
  EXPECT_TRUE(quick.ok()) << quick.Describe();
  EXPECT_EQ(quick.output, "fine\n");
}

TEST(RunProgram, OutputPastTheLimitFailsTheRunAndEndsTheProgram) {
  const std::string bytes = "printed more than 16 MiB";
  const std::string limit = std::to_string(kOutputLimit.bytes);
  struct Case {
    std::string script;
    bool into_buffer;  // read as RunProgramInto reads
    std::string error;  // "": the run is ok
  } cases[] = {
      {"exec yes 0123456789abcdef0123456789abcdef", false, bytes},
      {"exec yes 0123456789abcdef0123456789abcdef", true, bytes},
      {"exec yes ''", false, "printed more than 1000000 lines"},
      // Lines cost nothing where the output is joined in place.
      {"yes '' | head -n 1100000", true, ""},
      // A program left behind holds the output and prints on.
      {"yes 0123456789abcdef0123456789abcdef & exit 0", false, bytes},
      {"yes 0123456789abcdef0123456789abcdef & exit 0", true, bytes},
      {"head -c " + limit + " /dev/zero", false, ""},
      {"head -c " + limit + " /dev/zero", true, ""},
      {"head -c $((" + limit + " + 1)) /dev/zero", false, bytes},
      {"head -c $((" + limit + " + 1)) /dev/zero", true, bytes},
      {"yes '' | head -n 1000000", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script + (c.into_buffer ? " into a buffer" : ""));
    ReadBuffer buf(64);
    const RunResult r = c.into_buffer ? RunProgramInto("/bin/sh", {"-c", c.script}, &buf)
                                      : RunProgram("/bin/sh", {"-c", c.script});
    EXPECT_EQ(r.error, c.error) << r.Describe();
    EXPECT_EQ(r.ok(), c.error.empty()) << r.Describe();
    // No more is held than the limit lets in.
    EXPECT_LE(c.into_buffer ? buf.size() : r.output.capacity(), kOutputLimit.bytes + 1);
    if (c.error.empty()) continue;
    // Killed, even when it had exited before the excess was read (head),
    // and its failure reads as such.
    EXPECT_EQ(r.Describe(), "signal: Killed, " + c.error);
    EXPECT_EQ(OutputLines(r), Lines{""});
  }
  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(RunProgram, ChildGetsTheStandardDescriptorsOnly) {
  std::string err;
  ASSERT_TRUE(OpenLog("/dev/null", &err)) << err;
  // One that whoever started us might have left without close-on-exec.
  const int inherited = ::dup(STDERR_FILENO);
  ASSERT_GE(inherited, 0);
  const Lines lines = RunForLines("/bin/sh", {"-c", "ls /proc/self/fd"});
  ::close(inherited);
  CloseLog();
  // ls opens one descriptor of its own for the directory it lists.
  EXPECT_EQ(lines, (Lines{"0", "1", "2", "3"}));
}

TEST(RunProgram, ConcurrentRunsLeakNoDescriptorAndLeaveNoChild) {
  const Lines lone = RunForLines("/bin/sh", {"-c", "ls /proc/self/fd"});
  // While each child runs, the other threads hold the pipes of theirs.
  constexpr size_t kRuns = 32;
  std::vector<Lines> seen(kRuns);
  ParallelInOrder(
      kRuns, 8,
      [&](size_t i) {
        seen[i] = RunForLines("/bin/sh", {"-c", "ls /proc/self/fd; sleep 0.01"});
      },
      [&](size_t i) { EXPECT_EQ(seen[i], lone) << i; });
  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
}  // namespace qx
