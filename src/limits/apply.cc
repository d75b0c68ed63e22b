#include "limits/apply.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "base/host.h"
#include "base/log.h"
#include "base/options.h"
#include "base/runner.h"
#include "base/text.h"
#include "limits/limit_table.h"
#include "tools/mgrctl.h"
#include "tools/qx_tools.h"

namespace qx {

namespace {

/// Logs `run` when it failed: at INFO for a removal, else as an error.
/// False when it failed and is to be reported.
bool CheckRun(const RunResult& run) {
  if (run.ok()) return true;
  const bool removal = !run.args.empty() && run.args[0] == "delete-user";
  (removal ? LogInfo : LogError)("limits tool failed",
                                 {Str("program", run.program), Str("args", JoinBlanks(run.args)),
                                  Str("status", run.Describe())});
  return removal;
}

}  // namespace

LimitRuns LimitRunsFor(const EnvMap& env) {
  const std::string elid = env.Val("PARAM_elid");
  const bool defaults = elid == "default";
  LimitRuns runs;
  int set = 0, unlimited = 0;
  for (size_t i = 0; i < kLimits.size(); ++i) {
    const Limit& limit = kLimits[i];
    const std::string param = "PARAM_" + std::string(limit.name);
    const std::string& type = env.Val(param + "type");
    if (type == "Default" && !defaults) runs.reset = true;
    std::string& arg = runs.write[2 + i];
    if (type == "Custom") {
      arg = std::string(limit.option) + env.Val(param) + std::string(limit.unit);
      ++set;
    } else if (type == "Unlimited") {
      arg = std::string(limit.option) + "unlimited";
      ++unlimited;
    } else if (type == "Off" && limit.optional) {
      arg = std::string(limit.option) + "1";
      ++set;
    }
  }
  std::array<std::string, 7>& args = runs.write;
  // The first case that applies: all set, all unlimited, none of either,
  // a mixture.
  if (set == 4) {
    args[0] = "set-user";
    args[6] = "--force-save";
  } else if (unlimited == 4) {
    args[0] = "set-user";
    for (size_t i = 2; i < 6; ++i) args[i].clear();
    args[6] = "--unlimited";
  } else if (set == 0 && unlimited == 0) {
    args[0] = "delete-user";
  } else {
    args[0] = "set-user";
  }
  args[1] = "--username=" + elid;
  if (defaults) {
    args[0] = "set";
    args[1] = "--qxid=0";
  }
  return runs;
}

bool ChangeLimits(const EnvMap& env) {
  const LimitRuns runs = LimitRunsFor(env);
  bool ok = true;
  if (runs.reset) ok = CheckRun(QxctlDeleteUser(env.Val("PARAM_elid")));
  return CheckRun(QxctlWrite(runs.write)) && ok;
}

bool ChangeZembra(const EnvMap& env) {
  const std::string elid = env.Val("PARAM_elid");
  std::string home, err;
  if (!host().LookupHome(elid, &home, &err)) {
    LogError("Ошибка при поиске пользователя", {Str("username", elid), Str("error", err)});
    return true;
  }
  struct stat st;
  if (stat(home.c_str(), &st) != 0 && errno == ENOENT) {
    LogError("Домашний каталог пользователя не существует",
             {Str("username", elid), Str("homeDir", home)});
    return true;
  }

  const bool enable = !env.Is("PARAM_qxfs", "off");
  const RunResult run = ZbrctlSwitch(enable, elid);
  if (enable) DebugPrintLines(OutputLines(run));
  return CheckRun(run);
}

void NotifyApplyFailed(const EnvMap& env, const std::vector<std::string>& records) {
  if (records.empty()) return;
  std::string names;
  for (size_t i = 0; i < records.size(); ++i) {
    if (i > 0) names += ", ";
    names += records[i];
  }
  SendErrorMsg(env.ActingUser(), "Не удалось применить лимиты QX для " + names);
}

}  // namespace qx
