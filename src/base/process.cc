/*
 * Starts a program with posix_spawn, talks to it over pipes and collects its exit. Start builds
 * the pipes and the child's descriptors, Communicate feeds and drains them, and Wait reaps the
 * child. These share pid_ and the pipe ends, where -1 means nothing is left to do, so the
 * destructor can clean up after any of these steps.
 */
#include "base/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/file_io.h"

extern char** environ;

namespace qx {

namespace {

void CloseIfOpen(int* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
}

}  // namespace

bool Process::Start(const std::vector<std::string>& argv, const ProcessIo& io, std::string* err) {
  const auto fail = [err](int e) {
    *err = std::strerror(e);
    errno = e;
    return false;
  };
  int in[2] = {-1, -1}, out[2] = {-1, -1};
  if (io.feed_stdin && ::pipe2(in, O_CLOEXEC) != 0) return fail(errno);
  if (io.read_stdout && ::pipe2(out, O_CLOEXEC) != 0) {
    // Saved first, because the closes below may change errno.
    const int e = errno;
    CloseIfOpen(&in[0]);
    CloseIfOpen(&in[1]);
    return fail(e);
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (io.feed_stdin)
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (io.read_stdout) posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  if (io.null_stderr)
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // Descriptors that whoever started us left open without close-on-exec
  // are not the tools' business.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  // An ignored signal stays ignored across exec, so SIGPIPE has to be reset explicitly for the
  // child.
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const bool bare = argv[0].find('/') == std::string::npos;
  const int rc = bare ? posix_spawnp(&pid_, args[0], &actions, &attr, args.data(), environ)
                      : posix_spawn(&pid_, args[0], &actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  // The child's ends must go: while this process still held out[1], reading the output would never
  // reach its end.
  CloseIfOpen(&in[0]);
  CloseIfOpen(&out[1]);
  // posix_spawn returns its error number, so rc and not errno is reported.
  if (rc != 0) {
    CloseIfOpen(&in[1]);
    CloseIfOpen(&out[0]);
    pid_ = -1;
    return fail(rc);
  }
  in_ = in[1];
  out_ = out[0];
  return true;
}

Process::~Process() {
  CloseIfOpen(&in_);
  CloseIfOpen(&out_);
  if (pid_ < 0) return;
  ::kill(pid_, SIGKILL);
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

bool Process::Communicate(std::string_view input, const OutputLimit& limit, ReadSink* output,
                          std::string* err) {
  ReadEnd end;
  const bool ok = ReadToEnd(
      out_, {.name = "stdout", .deadline = deadline_, .limit = limit, .feed = &in_, .input = input},
      out_ >= 0 ? output : nullptr, &end, err);
  // The kill leaves pid_ set, so that Wait or the destructor still reaps the program.
  if (end == ReadEnd::kPastBytes || end == ReadEnd::kPastLines) {
    ::kill(pid_, SIGKILL);
    past_limit_ = true;
    *err = OutputLimitError(limit, end == ReadEnd::kPastBytes);
  }
  // Closed on failure too: a program still writing then gets SIGPIPE or an error instead of
  // blocking on a full pipe, which would hold up Wait.
  CloseIfOpen(&in_);
  CloseIfOpen(&out_);
  return ok;
}

std::string OutputLimitError(const OutputLimit& limit, bool bytes) {
  constexpr size_t kMiB = size_t{1} << 20;
  if (!bytes) return "printed more than " + std::to_string(limit.lines) + " lines";
  // Whole mebibytes read as such: 16777216 gives "16 MiB", while 1500 gives "1500 bytes".
  if (limit.bytes % kMiB == 0)
    return "printed more than " + std::to_string(limit.bytes / kMiB) + " MiB";
  return "printed more than " + std::to_string(limit.bytes) + " bytes";
}

bool Process::Wait(int* wstatus, std::string* err) {
  // Against a deadline the program is looked at every few milliseconds:
  // no signal handler or second thread is needed to stop waiting.
  const auto fail = [&] {
    *err = std::strerror(errno);
    // No such child: there is none left to kill or wait for.
    if (errno == ECHILD) pid_ = -1;
    return false;
  };
  while (deadline_) {
    // Polled before the clock is checked, so a program that has already ended is not reported as
    // timed out, however late Wait is called.
    const pid_t ended = ::waitpid(pid_, wstatus, WNOHANG);
    if (ended == pid_) {
      // Forgetting the reaped pid keeps the destructor from killing an unrelated process that was
      // given the same number.
      pid_ = -1;
      return true;
    }
    if (ended < 0 && errno != EINTR) return fail();
    if (std::chrono::steady_clock::now() >= *deadline_) {
      ::kill(pid_, SIGKILL);
      timed_out_ = true;
      // Falls through to the blocking wait, which reaps the killed program.
      break;
    }
    ::poll(nullptr, 0, 5);
  }
  while (::waitpid(pid_, wstatus, 0) < 0) {
    if (errno != EINTR) return fail();
  }
  pid_ = -1;
  return true;
}

}  // namespace qx
