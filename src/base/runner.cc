#include "base/runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "base/process.h"
#include "base/read_buffer.h"
#include "base/text.h"

namespace qx {

std::string RunResult::Describe() const {
  if (!started) return "not started: " + error;
  if (signal != 0) return std::string("signal: ") + strsignal(signal);
  return "exit status " + std::to_string(status);
}

namespace {

/// Runs `program` with `args`; `communicate` feeds and reads the started
/// program.
template <typename Communicate>
RunResult Run(const std::string& program, const std::vector<std::string>& args, bool feed_stdin,
              Communicate communicate) {
  RunResult run;
  run.program = program;
  run.args = args;
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  Process p;
  if (const int e = StartProcess(argv, {.feed_stdin = feed_stdin}, &p); e != 0) {
    run.error = std::strerror(e);
    return run;
  }
  run.started = true;
  communicate(&p, &run);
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

}  // namespace

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string* input) {
  return Run(program, args, input != nullptr, [input](Process* p, RunResult* run) {
    Communicate(p, input != nullptr ? std::string_view(*input) : std::string_view(), &run->output);
  });
}

RunResult RunProgramInto(const std::string& program, const std::vector<std::string>& args,
                         ReadBuffer* out) {
  return Run(program, args, false, [out](Process* p, RunResult*) {
    // As with Communicate, a failed read ends the output; the exit status
    // tells the rest.
    std::string ignored;
    out->ReadToEnd(p->out, &ignored);
    ::close(p->out);
    p->out = -1;
  });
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
  const std::string_view text = TrimSpace(out->view());
  char* to = out->data();
  for (std::string_view rest = text; !rest.empty();) {
    const size_t line = std::min(rest.find('\n'), rest.size());
    if (to != rest.data()) std::memmove(to, rest.data(), line);
    to += line;
    rest.remove_prefix(std::min(line + 1, rest.size()));
  }
  out->Truncate(static_cast<size_t>(to - out->data()));
  return out->view();
}

std::vector<std::string> runCmd(const std::string& program, const std::vector<std::string>& args) {
  return OutputLines(RunProgram(program, args));
}

}  // namespace qx
