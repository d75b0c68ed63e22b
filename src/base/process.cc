#include "base/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
  // Descriptors that whoever started us left open without close-on-exec
  // are not the tools' business.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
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

bool Communicate(Process* p, std::string_view input, std::string* output, std::string* err) {
  bool ok = true;
  const auto stop = [&](std::string why) {
    *err = std::move(why);
    ok = false;
    CloseIfOpen(&p->in);
    CloseIfOpen(&p->out);
  };
  const auto fail = [&](std::string_view what) { stop(SysError(what)); };
  if (p->in >= 0 && input.empty()) CloseIfOpen(&p->in);
  // Fed a pipe's worth at a time, so that its output is read meanwhile: a
  // program that writes before it has read everything could otherwise
  // fill its stdout pipe while we wait on its stdin.
  if (p->in >= 0 && ::fcntl(p->in, F_SETFL, O_NONBLOCK) != 0) fail("fcntl stdin");
  char buf[65536];
  size_t lines = 0;
  while (p->in >= 0 || p->out >= 0) {
    pollfd fds[2];
    nfds_t n = 0;
    if (p->in >= 0) fds[n++] = {p->in, POLLOUT, 0};
    if (p->out >= 0) fds[n++] = {p->out, POLLIN, 0};
    const int ready = ::poll(fds, n, PollTimeout(p->deadline));
    if (ready < 0) {
      if (errno != EINTR) fail("poll");
      continue;
    }
    if (ready == 0) {
      stop("timed out");
      break;
    }
    const bool can_write = p->in >= 0 && fds[0].revents != 0;
    const bool can_read = p->out >= 0 && fds[n - 1].revents != 0;
    if (can_write) {
      const ssize_t w = ::write(p->in, input.data(), input.size());
      if (w >= 0) {
        input.remove_prefix(static_cast<size_t>(w));
        if (input.empty()) CloseIfOpen(&p->in);
      } else if (errno == EPIPE) {
        CloseIfOpen(&p->in);
      } else if (errno != EINTR && errno != EAGAIN) {
        fail("write stdin");
        break;
      }
    }
    if (can_read) {
      // One byte past the limit tells that it was passed.
      const size_t left = p->limit.bytes - std::min(p->limit.bytes, output->size());
      const ssize_t r = ::read(p->out, buf, left < sizeof buf ? left + 1 : sizeof buf);
      if (r > 0) {
        const std::string_view got(buf, static_cast<size_t>(r));
        lines += static_cast<size_t>(std::count(got.begin(), got.end(), '\n'));
        // Grown by doubling, but never beyond what the limit lets in: a
        // new string, since reserve() itself would at least double.
        if (output->capacity() - output->size() < got.size()) {
          const size_t most = p->limit.bytes == SIZE_MAX ? SIZE_MAX : p->limit.bytes + 1;
          std::string larger;
          larger.reserve(
              std::min(std::max(output->capacity() * 2, output->size() + got.size()), most));
          larger.append(*output);
          output->swap(larger);
        }
        output->append(got);
        const bool too_large = output->size() > p->limit.bytes;
        if (too_large || lines > p->limit.lines) {
          ::kill(p->pid, SIGKILL);
          p->past_limit = true;
          stop(OutputLimitError(p->limit, too_large));
          break;
        }
      } else if (r == 0) {
        CloseIfOpen(&p->out);
      } else if (errno != EINTR && errno != EAGAIN) {
        fail("read stdout");
      }
    }
  }
  return ok;
}

std::string OutputLimitError(const OutputLimit& limit, bool bytes) {
  constexpr size_t kMiB = size_t{1} << 20;
  if (!bytes) return "printed more than " + std::to_string(limit.lines) + " lines";
  if (limit.bytes % kMiB == 0)
    return "printed more than " + std::to_string(limit.bytes / kMiB) + " MiB";
  return "printed more than " + std::to_string(limit.bytes) + " bytes";
}

int WaitProcess(const Process& p, int* wstatus) {
  // Against a deadline the program is looked at every few milliseconds:
  // no signal handler or second thread is needed to stop waiting.
  int timed_out = 0;
  while (p.deadline) {
    const pid_t ended = ::waitpid(p.pid, wstatus, WNOHANG);
    if (ended == p.pid) return 0;
    if (ended < 0 && errno != EINTR) return errno;
    if (std::chrono::steady_clock::now() >= *p.deadline) {
      ::kill(p.pid, SIGKILL);
      timed_out = ETIMEDOUT;
      break;
    }
    ::poll(nullptr, 0, 5);
  }
  while (::waitpid(p.pid, wstatus, 0) < 0) {
    if (errno != EINTR) return errno;
  }
  return timed_out;
}

}  // namespace qx
