// Starting external programs and waiting for them: posix_spawn with an
// argument vector, no shell, and pipes that only the child inherits.
// Starting and waiting are separate so that several programs can run at
// once.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include <string>
#include <string_view>
#include <vector>

#include "base/file_io.h"

namespace qx {

/// How a started program's standard descriptors are set up.
struct ProcessIo {
  bool feed_stdin = false;   ///< stdin is a pipe we write (else /dev/null)
  bool read_stdout = true;   ///< stdout is a pipe we read (else ours)
  bool null_stderr = true;   ///< stderr is /dev/null (else ours)
};

/// The most of a program's stdout that is read: past either bound the
/// program has said more than anyone will read.
struct OutputLimit {
  size_t bytes = SIZE_MAX;
  size_t lines = SIZE_MAX;  ///< newline characters
};

/// A started program, not yet waited for.
struct Process {
  pid_t pid = -1;
  int in = -1;   ///< our end of its stdin pipe, or -1
  int out = -1;  ///< our end of its stdout pipe, or -1
  /// When Communicate and WaitProcess give up on it: set after the start.
  Deadline deadline;
  /// How much of its stdout Communicate reads: set after the start.
  OutputLimit limit;
  /// Its output passed `limit`, and it was killed then.
  bool past_limit = false;
};

/// Starts `argv[0]` (a bare name is looked up on PATH) with `argv` as its
/// argument vector and this process's environment. It gets descriptors 0
/// to 2 only, whatever else this process holds or inherited, and the
/// default action for SIGPIPE back (the program ignores it for itself).
/// Returns 0, or the error number of the pipe or the spawn that failed,
/// with nothing left open.
int StartProcess(const std::vector<std::string>& argv, const ProcessIo& io, Process* p);

/// Writes `input` to the program's stdin pipe, if any, and closes it,
/// while reading its stdout pipe, if any, to the end into `*output`; both
/// on the calling thread. A program that exits or closes its stdin before
/// it has read everything has had what it wanted (EPIPE: SIGPIPE must be
/// ignored). False with the reason in `*err` when a write, a read or the
/// wait for the pipes fails otherwise, the deadline passes first ("timed
/// out"), or the output passes the limit (OutputLimitError; the program is
/// then killed with SIGKILL, for the caller to wait for, and marked
/// `past_limit`); both pipes are
/// closed then, and the output read so far is incomplete. Past the limit,
/// `*output` holds no more than one byte beyond it.
bool Communicate(Process* p, std::string_view input, std::string* output, std::string* err);

/// Why a run was given up on when its output passed `limit`, as in
/// "printed more than 16 MiB": `bytes` says which bound it passed.
std::string OutputLimitError(const OutputLimit& limit, bool bytes);

/// Waits for the program to end, retrying interrupted waits, and stores
/// its wait status. Returns 0 or the error number of the failed wait; when
/// the deadline passes first, kills the program (SIGKILL), waits for that
/// and returns ETIMEDOUT.
int WaitProcess(const Process& p, int* wstatus);

}  // namespace qx
