// Times whole processes the way the panel starts the plugin: each command
// started directly (no shell), its stdin the given file, its stdout
// /dev/null, the commands taking turns so that the machine's drift hits
// them alike, after a tenth as many warm-up turns. Prints each command's
// median wall time and, for two or more, the ratio of the first to the
// second.
//   spawn_timer RUNS INPUT COMMAND [-- COMMAND]...
//   COMMAND:    [NAME=VALUE]... STEP [++ STEP]...
//   STEP:       PROGRAM [ARG]...
// A command inherits the timer's environment, with its NAME=VALUE words
// added or replacing; its steps run one after another, each with the same
// stdin and stdout, and its time is theirs together.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

/// One command: its environment and the argument vectors of its steps.
struct Command {
  std::vector<char*> env;
  std::vector<std::vector<char*>> steps;
};

/// True for a NAME=VALUE word: NAME is letters, digits and "_", and does
/// not begin with a digit.
bool IsAssignment(std::string_view word) {
  const size_t eq = word.find('=');
  if (eq == 0 || eq == std::string_view::npos ||
      std::isdigit(static_cast<unsigned char>(word[0]))) {
    return false;
  }
  return std::all_of(word.begin(), word.begin() + eq,
                     [](unsigned char c) { return c == '_' || std::isalnum(c); });
}

/// The timer's environment with `word` (NAME=VALUE) added or replacing.
void SetVariable(std::vector<char*>* env, char* word) {
  const std::string_view name(word, std::string_view(word).find('=') + 1);
  for (char*& var : *env) {
    if (std::string_view(var).starts_with(name)) {
      var = word;
      return;
    }
  }
  env->push_back(word);
}

/// Runs `argv` once with stdin from `input`; false when it did not start or
/// did not exit with 0.
bool RunStep(const std::vector<char*>& argv, char* const* env, const char* input) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int status = 0;
  const bool ok = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env) == 0 &&
                  waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
                  WEXITSTATUS(status) == 0;
  posix_spawn_file_actions_destroy(&actions);
  return ok;
}

/// Runs `command`'s steps once; the wall time in seconds, or a negative
/// number when a step failed.
double RunOnce(const Command& command, const char* input) {
  const auto start = std::chrono::steady_clock::now();
  for (const std::vector<char*>& step : command.steps) {
    if (!RunStep(step, command.env.data(), input)) return -1;
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs(
        "usage: spawn_timer RUNS INPUT COMMAND [-- COMMAND]...\n"
        "  COMMAND: [NAME=VALUE]... PROGRAM [ARG]... [++ PROGRAM [ARG]...]...\n",
        stderr);
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  const char* input = argv[2];
  // A new command: the timer's environment and one step, still empty.
  Command fresh;
  for (char** var = environ; *var; ++var) fresh.env.push_back(*var);
  fresh.steps.emplace_back();
  std::vector<Command> commands(1, fresh);
  for (int i = 3; i < argc; ++i) {
    const std::string_view word = argv[i];
    Command& command = commands.back();
    if (word == "--") {
      commands.push_back(fresh);
    } else if (word == "++") {
      command.steps.emplace_back();
    } else if (command.steps.size() == 1 && command.steps[0].empty() && IsAssignment(word)) {
      SetVariable(&command.env, argv[i]);
    } else {
      command.steps.back().push_back(argv[i]);
    }
  }
  for (Command& command : commands) {
    for (std::vector<char*>& step : command.steps) {
      if (step.empty()) {
        std::fputs("spawn_timer: a command or step names no program\n", stderr);
        return 2;
      }
      step.push_back(nullptr);
    }
    command.env.push_back(nullptr);
  }
  if (runs <= 0) {
    std::fputs("spawn_timer: need a positive number of runs\n", stderr);
    return 2;
  }

  std::vector<std::vector<double>> times(commands.size());
  const int warmup = std::max(runs / 10, 1);
  for (int i = 0; i < warmup + runs; ++i) {
    for (size_t c = 0; c < commands.size(); ++c) {
      const double t = RunOnce(commands[c], input);
      if (t < 0) {
        std::fprintf(stderr, "spawn_timer: %s failed\n", commands[c].steps[0][0]);
        return 1;
      }
      if (i >= warmup) times[c].push_back(t);
    }
  }
  std::vector<double> medians;
  for (size_t c = 0; c < commands.size(); ++c) {
    medians.push_back(Median(times[c]));
    std::printf("%s%s: median %.3f ms", c ? "; " : "", commands[c].steps[0][0], medians[c] * 1e3);
  }
  if (medians.size() > 1) std::printf("; ratio %.2f", medians[0] / medians[1]);
  std::printf("\n");
  return 0;
}
