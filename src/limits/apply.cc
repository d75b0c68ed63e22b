#include "limits/apply.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "base/host.h"
#include "base/log.h"
#include "base/options.h"
#include "base/runner.h"
#include "limits/sliders.h"
#include "tools/mgrctl.h"
#include "tools/qx_tools.h"

namespace qx {

namespace {

/// Set in the request's map once its acting user has been told that a run
/// failed, so that a request notifies at most once. Not a panel variable:
/// the panel's form parameters all begin with "PARAM_".
constexpr std::string_view kNotified = "QX_APPLY_NOTIFIED";

/// How the qxctl argument of one limit is made, in slider order.
struct LimitArg {
  std::string_view prefix;  ///< the option, up to and including "="
  std::string_view unit;    ///< what follows a custom value
  bool can_be_off;          ///< the type "Off" sets it to 1 (swap only)
};
constexpr std::array<LimitArg, 4> kLimitArgs = {{
    {"--cpu=", "%", false},
    {"--pmem=", "M", false},
    {"--smem=", "M", true},
    {"--nproc=", "", false},
}};

/// `parts` joined by single blanks.
std::string JoinBlanks(const std::vector<std::string>& parts) {
  std::string joined;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += parts[i];
  }
  return joined;
}

/// Logs `run` when it failed, and tells the acting panel user the first
/// time in the request.
void CheckRun(EnvMap& env, const RunResult& run) {
  if (run.ok()) return;
  LogError("limits tool failed", {Str("program", run.program), Str("args", JoinBlanks(run.args)),
                                  Str("status", run.Describe())});
  if (env.Is(kNotified, "yes")) return;
  env.Set(std::string(kNotified), "yes");
  SendErrorMsg(env.ActingUser(), "Не удалось применить лимиты QX для " + env.Val("PARAM_elid"));
}

}  // namespace

void ChangeLimits(EnvMap& env) {
  const std::string elid = env.Val("PARAM_elid");
  const bool defaults = elid == "default";
  const auto& sliders = qxBlocksInit();

  if (!defaults) {
    for (const QxBlockSliderElement& slider : sliders) {
      if (!env.Is("PARAM_" + slider.Name + "type", "Default")) continue;
      CheckRun(env, QxctlDeleteUser(elid));
      break;
    }
  }

  std::array<std::string, 7> args;
  int set = 0, unlimited = 0;
  for (size_t i = 0; i < sliders.size(); ++i) {
    const std::string& type = env.Val("PARAM_" + sliders[i].Name + "type");
    const LimitArg& limit = kLimitArgs[i];
    std::string& arg = args[2 + i];
    if (type == "Custom") {
      arg =
          std::string(limit.prefix) + env.Val("PARAM_" + sliders[i].Name) + std::string(limit.unit);
      ++set;
    } else if (type == "Unlimited") {
      arg = std::string(limit.prefix) + "unlimited";
      ++unlimited;
    } else if (type == "Off" && limit.can_be_off) {
      arg = std::string(limit.prefix) + "1";
      ++set;
    }
  }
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
  CheckRun(env, QxctlWrite(args));
}

void ChangeZembra(EnvMap& env) {
  const std::string elid = env.Val("PARAM_elid");
  std::string home, err;
  if (!host().LookupHome(elid, &home, &err)) {
    LogError("Ошибка при поиске пользователя", {Str("username", elid), Str("error", err)});
    return;
  }
  struct stat st;
  if (stat(home.c_str(), &st) != 0 && errno == ENOENT) {
    LogError("Домашний каталог пользователя не существует",
             {Str("username", elid), Str("homeDir", home)});
    return;
  }

  const bool enable = !env.Is("PARAM_qxfs", "off");
  const RunResult run = ZbrctlSwitch(enable, elid);
  if (enable) DebugPrintLines(OutputLines(run));
  CheckRun(env, run);
}

}  // namespace qx
