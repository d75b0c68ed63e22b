#include "base/runner.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/file_io.h"
#include "base/log.h"
#include "base/process.h"
#include "base/read_buffer.h"
#include "base/text.h"

namespace qx {

std::string RunResult::Describe() const {
  if (!started) return "not started: " + error;
  std::string text = signal != 0 ? std::string("signal: ") + strsignal(signal)
                                  : "exit status " + std::to_string(status);
  if (!error.empty()) text += ", " + error;
  return text;
}

std::string RunResult::Summary() const {
  std::string text = program.substr(program.rfind('/') + 1);
  for (const std::string& a : args) text += " " + a;
  return text + ": " + Describe();
}

namespace {

/// The time a run is given; none: no limit.
std::optional<std::chrono::seconds> g_time_limit;

/// Runs `program` with `args`, feeding it `*input` when given, and reads
/// its stdout into `*output` up to `limit`; `*run` says how it went.
void Run(const std::string& program, const std::vector<std::string>& args,
         const std::string* input, const OutputLimit& limit, ReadSink* output, RunResult* result) {
  RunResult& run = *result;
  run.program = program;
  run.args = args;
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  Process p;
  if (!p.Start(argv, {.feed_stdin = input != nullptr}, &run.error)) {
    run.start_errno = errno;
    return;
  }
  run.started = true;
  if (g_time_limit) p.SetDeadline(std::chrono::steady_clock::now() + *g_time_limit);
  p.Communicate(input != nullptr ? std::string_view(*input) : std::string_view(), limit, output,
                &run.error);
  int wstatus;
  std::string err;
  const bool waited = p.Wait(&wstatus, &err);
  // Given up on: killed at the deadline, or its output was still open then
  // (held by a program it left behind).
  const bool late = p.TimedOut() || (!run.error.empty() && p.GivesUpAt() &&
                                      std::chrono::steady_clock::now() >= *p.GivesUpAt());
  if (late) {
    run.error = "no answer within " + std::to_string(g_time_limit->count()) + " s";
  }
  if (!waited) {
    if (!late) run.error = "wait: " + err;
    return;
  }
  if (p.PastLimit()) {
    // Given up on for its output: that it had exited, or was ended by
    // another signal, before the excess was read does not matter.
    run.signal = SIGKILL;
    return;
  }
  if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) run.signal = WTERMSIG(wstatus);
}

}  // namespace

void SetRunTimeLimit(std::optional<std::chrono::seconds> limit) { g_time_limit = limit; }

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string* input, const OutputLimit& limit) {
  RunResult run;
  StringSink output(&run.output);
  Run(program, args, input, limit, &output, &run);
  return run;
}

RunResult RunProgramInto(const std::string& program, const std::vector<std::string>& args,
                         ReadBuffer* out) {
  RunResult run;
  // Lines cost nothing where the output is joined in place.
  Run(program, args, nullptr, {.bytes = kOutputLimit.bytes}, out, &run);
  return run;
}

std::vector<std::string> OutputLines(const RunResult& run) {
  if (!run.ok()) return {""};
  std::vector<std::string> lines;
  for (const std::string_view line : Split(TrimSpace(run.output), '\n')) lines.emplace_back(line);
  return lines;
}

std::string_view JoinOutputLines(const RunResult& run, ReadBuffer* out) {
  if (!run.ok()) {
    out->Truncate(0);
    return {};
  }
  const std::string_view text = TrimSpace(out->View());
  char* to = out->data();
  for (std::string_view rest = text; !rest.empty();) {
    const size_t line = std::min(rest.find('\n'), rest.size());
    if (to != rest.data()) std::memmove(to, rest.data(), line);
    to += line;
    rest.remove_prefix(std::min(line + 1, rest.size()));
  }
  out->Truncate(static_cast<size_t>(to - out->data()));
  return out->View();
}

std::vector<std::string> RunForLines(const std::string& program,
                                     const std::vector<std::string>& args,
                                     const OutputLimit& limit) {
  const RunResult run = RunProgram(program, args, nullptr, limit);
  CheckRun(run);
  return OutputLines(run);
}

void LogFailedRun(std::string_view msg, const RunResult& run, bool harmless) {
  (harmless ? LogInfo : LogError)(msg, {Str("program", run.program),
                                        Str("args", Join(run.args, " ")),
                                        Str("status", run.Describe())});
}

bool CheckRun(const RunResult& run, std::string_view msg) {
  if (run.ok()) return true;
  LogFailedRun(msg, run);
  return false;
}

}  // namespace qx
