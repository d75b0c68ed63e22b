// Runs external programs: posix_spawn with an argument vector, no shell.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/process.h"

namespace qx {

class ReadBuffer;

/// What one run of an external program came to.
struct RunResult {
  /// The program that was run, as it was given.
  std::string program;
  std::vector<std::string> args;
  /// The program could be started.
  bool started = false;
  /// Exit status when it exited, -1 otherwise.
  int status = -1;
  /// Signal that ended it, 0 otherwise. A run whose output passed its
  /// limit was ended by the SIGKILL sent then, whatever the program did
  /// before: it reads "signal: Killed, printed more than ...".
  int signal = 0;
  /// Why it could not be started, or why its output could not be read
  /// whole; empty when neither happened.
  std::string error;
  /// The error number of a failed start (ENOENT: no such program), else 0.
  int start_errno = 0;
  /// Everything it printed on stdout.
  std::string output;

  /// Started, its output read whole, and exited with status 0.
  bool ok() const { return started && error.empty() && signal == 0 && status == 0; }
  /// The exit status, the signal or the start error, for a log entry.
  std::string Describe() const;
  /// The command line, by the program's file name, and Describe(), as in
  /// "mgrctl -m ispmgr user: exit status 1": for people.
  std::string Summary() const;
};

/// The most of a program's output that a run reads. The busiest hosts'
/// answers stay far below it: the limits listing of 10,000 users is about
/// 1.2 MB, the panel's list of 10,000 users about 0.6 MB (with the fields
/// the plugin reads), the process rows of a container of 10,000 processes
/// about 1.5 MB in 90,000 lines, a month of usage rows a minute apart about
/// 10 MB in 43,200 lines. The lines are bounded too, since each line of an
/// output becomes a string of its own (the limits listing, joined where it
/// lies, is bounded in bytes only).
/// A program that prints more is killed and its run fails ("printed more
/// than 16 MiB"), as a program that exits non-zero does. A caller whose
/// output grows on its way (a page) may give a lower limit.
inline constexpr OutputLimit kOutputLimit = {.bytes = size_t{16} << 20, .lines = 1'000'000};

/// Gives every program run from now on `limit` to end: one that has not
/// ended by then is killed (SIGKILL), and a run whose output is still open
/// then is given up; either fails ("no answer within N s"). Without a
/// limit (the default) a run lasts as long as the program does. Only
/// during start-up.
void SetRunTimeLimit(std::optional<std::chrono::seconds> limit);

/// Runs `program` (a bare name is looked up on PATH) with `args` and
/// stderr on /dev/null, and waits for it; stdout is read while it runs,
/// up to `limit`. Its stdin is `*input` when given (fed while its output
/// is read), /dev/null otherwise.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string* input = nullptr, const OutputLimit& limit = kOutputLimit);

/// Runs `program` like RunProgram with stdin on /dev/null, appending its
/// stdout to `*out` instead of RunResult::output: for large outputs that
/// are parsed where they lie.
RunResult RunProgramInto(const std::string& program, const std::vector<std::string>& args,
                         ReadBuffer* out);

/// The lines of a run's output: a failed run or an output that is blank
/// once trimmed of Unicode white space gives one empty line; otherwise the
/// trimmed output split at every "\n".
std::vector<std::string> OutputLines(const RunResult& run);

/// The output lines (OutputLines) of `run`, whose output `*out` holds,
/// joined without a separator: made in place, at the start of `*out`,
/// which is cut to it.
std::string_view JoinOutputLines(const RunResult& run, ReadBuffer* out);

/// Runs `program` with `args` and returns its output lines, read up to
/// `limit`; every failure gives one empty line and is logged ("command
/// failed").
std::vector<std::string> RunForLines(const std::string& program,
                                     const std::vector<std::string>& args,
                                     const OutputLimit& limit = kOutputLimit);

/// Logs the failed `run` as `msg` with its program, arguments and status:
/// at ERROR, or at INFO when the caller knows the failure to be harmless.
void LogFailedRun(std::string_view msg, const RunResult& run, bool harmless = false);

/// Logs `run` at ERROR as `msg` (LogFailedRun) when it failed. True when
/// it did not.
bool CheckRun(const RunResult& run, std::string_view msg = "command failed");

}  // namespace qx
