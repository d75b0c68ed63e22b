/*
 * Builds the command lines of the limits and isolation tools and hands them to the runner. Tools
 * called by bare name are passed on as they are; those named in paths go through host().Path
 * first. A user, container or minutes value that stands alone is checked for a leading "-" before
 * anything starts. One joined to its option cannot begin an argument: user "-x" becomes
 * "--username=-x".
 */
#include "tools/qx_tools.h"

#include "base/host.h"

namespace qx {

namespace {

/// A value that a tool would take for an option of its own.
bool LooksLikeOption(const std::string& value) { return !value.empty() && value[0] == '-'; }

RunResult Run(std::string_view program, std::vector<std::string> args) {
  return RunProgram(host().Path(program), args);
}

/// A run of `program` with `args` that is not started because `value`
/// looks like an option.
RunResult Refused(std::string_view program, std::vector<std::string> args,
                  const std::string& value) {
  RunResult run;
  // Resolves the program as a real run would, so the result names the same one: a path is mapped,
  // a bare name is kept.
  run.program = program.starts_with('/') ? host().Path(program) : std::string(program);
  run.args = std::move(args);
  run.error = "refused argument " + value;
  return run;
}

}  // namespace

RunResult ZbrctlShowMode() { return RunProgram("zbrctl", {"--show-mode"}); }

RunResult ZbrctlShowUserStatus(const std::string& user) {
  std::vector<std::string> args = {"--show-user-status", user};
  // args holds its own copy of user, so moving args leaves user intact for the error text.
  if (LooksLikeOption(user)) return Refused("zbrctl", std::move(args), user);
  return RunProgram("zbrctl", args);
}

RunResult QxctlListUserRun(ReadBuffer* out) {
  return RunProgramInto("qxctl", {"list-user", "--json", "--raw"}, out);
}

bool QxctlListUser(ReadBuffer* out, std::string_view* json, std::string* err) {
  // *json is set on failure too, while *err is written only then. Since *json views *out, the
  // buffer must stay unchanged while *json is in use.
  const RunResult run = QxctlListUserRun(out);
  const bool ok = CheckRun(run);
  *json = JoinOutputLines(run, out);
  if (!ok) *err = run.Summary();
  return ok;
}

RunResult QxctlDeleteUser(const std::string& user) {
  return Run(paths::kQxctl, {"delete-user", "--username=" + user});
}

RunResult QxctlWrite(std::vector<std::string> args) {
  return Run(paths::kQxctl, std::move(args));
}

RunResult ZbrctlSwitch(bool enable, const std::string& user) {
  std::vector<std::string> args = {enable ? "--enable" : "--disable", user};
  if (LooksLikeOption(user)) return Refused(paths::kZbrctl, std::move(args), user);
  return Run(paths::kZbrctl, std::move(args));
}

RunResult ZbrctlToggleMode() { return Run(paths::kZbrctl, {"--toggle-mode"}); }

RunResult ZbrctlRemount(const std::string& user) {
  std::vector<std::string> args = {"--remount", user};
  if (LooksLikeOption(user)) return Refused(paths::kZbrctl, std::move(args), user);
  return Run(paths::kZbrctl, std::move(args));
}

std::vector<std::string> QxStats(const std::string& period, const std::string& user,
                                 const std::string& minutes) {
  // With no RunResult to carry the refusal, it comes back as one empty line, not as an empty
  // vector. The period is joined to "--period=", so it is not checked.
  if (LooksLikeOption(user) || LooksLikeOption(minutes)) return {""};
  return RunForLines(host().Path(paths::kQxStats),
                     {"--period=" + period, "--user", user, "--isp", "-m", minutes});
}

RunResult QxpsOverview() { return Run(paths::kQxps, {"-s", "ID", "--ispmanager"}); }

RunResult QxpsContainer(const std::string& container) {
  std::vector<std::string> args = {"-p", "-s", "ID", "-u", container, "--ispmanager"};
  // An empty container is not refused; it is passed as an empty argument after "-u".
  if (LooksLikeOption(container)) return Refused(paths::kQxps, std::move(args), container);
  return Run(paths::kQxps, std::move(args));
}

}  // namespace qx
