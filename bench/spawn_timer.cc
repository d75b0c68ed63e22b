// Times whole processes the way the panel starts the plugin: each command
// started directly (no shell), its stdin the given file, its stdout
// /dev/null, the commands taking turns so that the machine's drift hits
// them alike. Prints each command's median wall time and the ratio of the
// first to the second.
//   spawn_timer RUNS INPUT CMD1 [ARG...] -- CMD2 [ARG...]
// Every command inherits the timer's environment.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

/// Runs `argv` once with stdin from `input`; the wall time in seconds, or
/// a negative number when it did not start or did not exit with 0.
double RunOnce(const std::vector<char*>& argv, const char* input) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  int status = 0;
  const bool ok = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0 &&
                  waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
                  WEXITSTATUS(status) == 0;
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  posix_spawn_file_actions_destroy(&actions);
  return ok ? took.count() : -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fputs("usage: spawn_timer RUNS INPUT CMD1 [ARG...] -- CMD2 [ARG...]\n", stderr);
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  const char* input = argv[2];
  std::vector<std::vector<char*>> commands(1);
  for (int i = 3; i < argc; ++i) {
    if (std::string(argv[i]) == "--") {
      commands.emplace_back();
      continue;
    }
    commands.back().push_back(argv[i]);
  }
  if (runs <= 0 || commands.size() != 2 || commands[0].empty() || commands[1].empty()) {
    std::fputs("spawn_timer: need a positive number of runs and two commands\n", stderr);
    return 2;
  }
  for (auto& c : commands) c.push_back(nullptr);

  std::vector<std::vector<double>> times(2);
  const int warmup = std::max(runs / 10, 1);
  for (int i = 0; i < warmup + runs; ++i) {
    for (size_t c = 0; c < 2; ++c) {
      const double t = RunOnce(commands[c], input);
      if (t < 0) {
        std::fprintf(stderr, "spawn_timer: %s failed\n", commands[c][0]);
        return 1;
      }
      if (i >= warmup) times[c].push_back(t);
    }
  }
  const double first = Median(times[0]), second = Median(times[1]);
  std::printf("%s: median %.3f ms; %s: median %.3f ms; ratio %.2f\n", commands[0][0], first * 1e3,
              commands[1][0], second * 1e3, first / second);
  return 0;
}
