// Starting external programs and waiting for them: posix_spawn with an
// argument vector, no shell, and pipes that only the child inherits.
// Starting and waiting are separate so that several programs can run at
// once.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace qx {

/// How a started program's standard descriptors are set up.
struct ProcessIo {
  bool feed_stdin = false;   ///< stdin is a pipe we write (else /dev/null)
  bool read_stdout = true;   ///< stdout is a pipe we read (else ours)
  bool null_stderr = true;   ///< stderr is /dev/null (else ours)
};

/// A started program, not yet waited for.
struct Process {
  pid_t pid = -1;
  int in = -1;   ///< our end of its stdin pipe, or -1
  int out = -1;  ///< our end of its stdout pipe, or -1
};

/// Starts `argv[0]` (a bare name is looked up on PATH) with `argv` as its
/// argument vector and this process's environment. Every descriptor of
/// ours stays out of it, and it gets the default action for SIGPIPE back
/// (the program ignores it for itself). Returns 0, or the error number of
/// the pipe or the spawn that failed, with nothing left open.
int StartProcess(const std::vector<std::string>& argv, const ProcessIo& io, Process* p);

/// Writes `input` to the program's stdin pipe, if any, and closes it,
/// while reading its stdout pipe, if any, to the end into `*output`.
/// Feeding stops at the first failed write (a program that exits without
/// reading gives EPIPE: SIGPIPE must be ignored), reading at the first
/// failed read; the exit status tells the rest.
void Communicate(Process* p, std::string_view input, std::string* output);

/// Waits for the program to end, retrying interrupted waits, and stores
/// its wait status. Returns 0 or the error number of the failed wait.
int WaitProcess(const Process& p, int* wstatus);

}  // namespace qx
