// Starting external programs and waiting for them: posix_spawn with an
// argument vector, no shell, and pipes that only the child inherits.
// Starting and waiting are separate so that several programs can run at
// once.
#pragma once

#include <sys/types.h>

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

/// A started program and our ends of its pipes, which it owns: they are
/// closed with it, and a program not yet waited for is then killed
/// (SIGKILL) and waited for, so that none is left behind unwaited, even
/// when an exception ends the caller.
class Process {
 public:
  Process() = default;
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  /// Starts `argv[0]` (a bare name is looked up on PATH) with `argv` as its
  /// argument vector and this process's environment. It gets descriptors
  /// 0 to 2 only, whatever else this process holds or inherited, and the
  /// default action for SIGPIPE back (the program ignores it for itself).
  /// False with the description of the error in `*err` (errno holds its
  /// number) when a pipe or the spawn fails, with nothing left open.
  bool Start(const std::vector<std::string>& argv, const ProcessIo& io, std::string* err);

  /// When Communicate and Wait give up on the program.
  void SetDeadline(const Deadline& deadline) { deadline_ = deadline; }
  const Deadline& GivesUpAt() const { return deadline_; }

  /// Writes `input` to the program's stdin pipe, if any, and closes it,
  /// while reading its stdout pipe, if any, to the end into `*output`, up
  /// to `limit`; both on the calling thread (ReadToEnd). A program that
  /// exits or closes its stdin before it has read everything has had what
  /// it wanted. False with the reason in `*err` when a call fails, the
  /// deadline passes first ("timed out"), or the output passes the limit
  /// (OutputLimitError; the program is then killed with SIGKILL, for Wait
  /// to wait for, and PastLimit() is true); both pipes are closed then,
  /// and the output read so far is incomplete.
  bool Communicate(std::string_view input, const OutputLimit& limit, ReadSink* output,
                   std::string* err);
  /// The output passed the limit of Communicate, and the program was
  /// killed then.
  bool PastLimit() const { return past_limit_; }

  /// Waits for the program to end, retrying interrupted waits, and stores
  /// its wait status. False with the description of the error in `*err`
  /// when the wait fails. When the deadline passes first, kills the
  /// program (SIGKILL), waits for that and says so in TimedOut().
  bool Wait(int* wstatus, std::string* err);
  bool TimedOut() const { return timed_out_; }

 private:
  pid_t pid_ = -1;  ///< -1 once waited for
  int in_ = -1;     ///< our end of its stdin pipe, or -1
  int out_ = -1;    ///< our end of its stdout pipe, or -1
  Deadline deadline_;
  bool past_limit_ = false;
  bool timed_out_ = false;
};

/// Why a run was given up on when its output passed `limit`, as in
/// "printed more than 16 MiB": `bytes` says which bound it passed.
std::string OutputLimitError(const OutputLimit& limit, bool bytes);

}  // namespace qx
