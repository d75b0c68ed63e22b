#include "base/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

#include "base/file_io.h"

extern char** environ;

namespace qx {

namespace {

void CloseIfOpen(int* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
}

}  // namespace

int StartProcess(const std::vector<std::string>& argv, const ProcessIo& io, Process* p) {
  *p = Process();
  int in[2] = {-1, -1}, out[2] = {-1, -1};
  if (io.feed_stdin && ::pipe2(in, O_CLOEXEC) != 0) return errno;
  if (io.read_stdout && ::pipe2(out, O_CLOEXEC) != 0) {
    const int e = errno;
    CloseIfOpen(&in[0]);
    CloseIfOpen(&in[1]);
    return e;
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
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const bool bare = argv[0].find('/') == std::string::npos;
  const int rc = bare ? posix_spawnp(&p->pid, args[0], &actions, &attr, args.data(), environ)
                      : posix_spawn(&p->pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  CloseIfOpen(&in[0]);
  CloseIfOpen(&out[1]);
  if (rc != 0) {
    CloseIfOpen(&in[1]);
    CloseIfOpen(&out[0]);
    p->pid = -1;
    return rc;
  }
  p->in = in[1];
  p->out = out[0];
  return 0;
}

void Communicate(Process* p, std::string_view input, std::string* output) {
  std::thread feeder;
  if (p->in >= 0) {
    const int in = std::exchange(p->in, -1);
    const auto feed = [in, input] {
      std::string ignored;
      WriteFull(in, input, &ignored);
      ::close(in);
    };
    // A program that writes before it reads everything could fill its
    // stdout pipe while we feed it: read in the meantime.
    if (p->out >= 0)
      feeder = std::thread(feed);
    else
      feed();
  }
  if (p->out >= 0) {
    std::string ignored;
    ReadToEnd(p->out, "stdout", output, &ignored);
    CloseIfOpen(&p->out);
  }
  if (feeder.joinable()) feeder.join();
}

int WaitProcess(const Process& p, int* wstatus) {
  while (::waitpid(p.pid, wstatus, 0) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace qx
