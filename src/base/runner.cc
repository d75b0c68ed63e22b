#include "base/runner.h"

#include <sys/wait.h>

#include <cstring>

#include "base/process.h"
#include "base/text.h"

namespace qx {

std::string RunResult::Describe() const {
  if (!started) return "not started: " + error;
  if (signal != 0) return std::string("signal: ") + strsignal(signal);
  return "exit status " + std::to_string(status);
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string* input) {
  RunResult run;
  run.program = program;
  run.args = args;
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  Process p;
  if (const int e = StartProcess(argv, {.feed_stdin = input != nullptr}, &p); e != 0) {
    run.error = std::strerror(e);
    return run;
  }
  run.started = true;
  Communicate(&p, input != nullptr ? std::string_view(*input) : std::string_view(), &run.output);
  int wstatus;
  if (const int e = WaitProcess(p, &wstatus); e != 0) {
    run.started = false;
    run.error = std::strerror(e);
    return run;
  }
  if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) run.signal = WTERMSIG(wstatus);
  return run;
}

std::vector<std::string> OutputLines(const RunResult& run) {
  if (!run.ok()) return {""};
  std::vector<std::string> lines;
  for (const std::string_view line : Split(TrimSpace(run.output), '\n')) lines.emplace_back(line);
  return lines;
}

std::vector<std::string> runCmd(const std::string& program, const std::vector<std::string>& args) {
  return OutputLines(RunProgram(program, args));
}

}  // namespace qx
