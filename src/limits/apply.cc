/*
 * Turns a submitted limits page into runs of the limits and isolation tools and gathers what fails
 * into one message for the panel user. LimitRunsFor only builds arguments; ChangeLimits runs them,
 * with the optional removal before the write. ChangeIsolation looks up the account and its home
 * before it switches. Both hand their runs to CheckLimitsRun, which logs a failure and decides
 * whether it is reported, and the caller sends the notice after the work.
 */
#include "limits/apply.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "base/host.h"
#include "base/log.h"
#include "base/options.h"
#include "base/runner.h"
#include "base/text.h"
#include "limits/limit_table.h"
#include "limits/limits_phrases.h"
#include "tools/mgrctl.h"
#include "tools/qx_tools.h"

namespace qx {

namespace {

/// Adds `name` to `*names` unless it is there.
void AddOnce(const std::string& name, std::vector<std::string>* names) {
  if (std::find(names->begin(), names->end(), name) == names->end()) names->push_back(name);
}

}  // namespace

std::string NameList(const std::vector<std::string>& names, Lang lang) {
  // Below two names there is no last one to set apart, and on an empty list `names.end() - 1` and
  // `back()` would be undefined.
  if (names.size() < 2) return Join(names, ", ");
  return SayWith(LimitsPhrase::kLastOfNames, lang,
                 {Join({names.begin(), names.end() - 1}, ", "), names.back()});
}

void FailureNotice::FailedLimits(const std::string& record) {
  if (record == "default") {
    defaults_ = true;
  } else {
    AddOnce(record, &records_);
  }
}

void FailureNotice::FailedSwitch(const std::string& user) { AddOnce(user, &switches_); }

std::string FailureNotice::Text() const {
  std::vector<std::string> sentences;
  if (defaults_) sentences.emplace_back(Say(LimitsPhrase::kDefaultLimitsNotApplied, lang_));
  if (!records_.empty())
    sentences.push_back(
        SayWith(LimitsPhrase::kLimitsNotApplied, lang_, {NameList(records_, lang_)}));
  if (!switches_.empty())
    sentences.push_back(
        SayWith(LimitsPhrase::kIsolationNotSwitched, lang_, {NameList(switches_, lang_)}));
  sentences.insert(sentences.end(), sentences_.begin(), sentences_.end());
  const std::string_view joint = lang_.Record().sentence_joint;
  std::string text;
  for (const std::string& sentence : sentences) {
    if (!text.empty()) text += joint;
    text += sentence;
  }
  return text;
}

void FailureNotice::Send(const EnvMap& env) const {
  const std::string text = Text();
  if (!text.empty()) SendErrorMsg(env.ActingUser(), text);
}

bool CheckLimitsRun(const RunResult& run) {
  if (run.ok()) return true;
  // A removal that ran and refused: the record may never have existed.
  const bool harmless = run.started && run.error.empty() && run.signal == 0 &&
                        !run.args.empty() && run.args[0] == "delete-user";
  // `harmless` both lowers the log level and is the result, so a delete-user that could not start
  // or was killed by a signal still returns false.
  LogFailedRun("limits tool failed", run, harmless);
  return harmless;
}

LimitRuns LimitRunsFor(const EnvMap& env) {
  const std::string elid = env.Val("PARAM_elid");
  const bool defaults = elid == "default";
  LimitRuns runs;
  size_t set = 0, unlimited = 0;
  for (size_t i = 0; i < kLimitCount; ++i) {
    const Limit& limit = kLimits[i];
    const std::string param = "PARAM_" + std::string(limit.name);
    const std::string& type = env.Val(param + "type");
    if (type == "Default" && !defaults) runs.reset = true;
    // Slots 0 and 1 are the command and the record, so with four limits these are slots 2 to 5 and
    // the flag is slot 6. A type not handled below leaves its slot empty.
    std::string& arg = runs.write[2 + i];
    if (type == "Custom") {
      arg = std::string(limit.option) + env.Val(param) + std::string(limit.unit);
      ++set;
    } else if (type == "Unlimited") {
      arg = std::string(limit.option) + "unlimited";
      ++unlimited;
    } else if (type == "Off" && limit.can_be_off) {
      arg = std::string(limit.option) + "1";
      // "Off" counts as a set value: three "Custom" limits and swap "Off" reach kLimitCount and
      // take the --force-save case.
      ++set;
    }
  }
  QxctlWriteArgs& args = runs.write;
  std::string& flag = args.back();
  // The first case that applies: all set, all unlimited, none of either,
  // a mixture.
  if (set == kLimitCount) {
    args[0] = "set-user";
    flag = "--force-save";
  } else if (unlimited == kLimitCount) {
    args[0] = "set-user";
    // The one flag stands for every limit here, so the arguments filled in above are emptied;
    // their slots stay.
    for (size_t i = 0; i < kLimitCount; ++i) args[2 + i].clear();
    flag = "--unlimited";
  } else if (set == 0 && unlimited == 0) {
    args[0] = "delete-user";
  } else {
    args[0] = "set-user";
  }
  args[1] = "--username=" + elid;
  // Must follow the choice above, because it replaces the command and the record, even a
  // delete-user. The limit arguments and the flag stay as built.
  if (defaults) {
    args[0] = "set";
    args[1] = "--qxid=0";
  }
  return runs;
}

void ChangeLimits(const EnvMap& env, FailureNotice* notice) {
  const LimitRuns runs = LimitRunsFor(env);
  bool ok = true;
  if (runs.reset) ok = CheckLimitsRun(QxctlDeleteUser(env.Val("PARAM_elid")));
  // The write stands to the left of `&& ok` so that it runs even after a failed removal; the other
  // way round, short-circuiting would skip it.
  ok = CheckLimitsRun(QxctlWrite({runs.write.begin(), runs.write.end()})) && ok;
  if (!ok) notice->FailedLimits(env.Val("PARAM_elid"));
}

void ChangeIsolation(const EnvMap& env, FailureNotice* notice) {
  const std::string elid = env.Val("PARAM_elid");
  std::string home, err;
  switch (host().LookupHome(elid, &home, &err)) {
    case UserLookup::kFound:
      break;
    case UserLookup::kUnknown:
      LogError("Ошибка при поиске пользователя", {Str("username", elid), Str("error", err)});
      return;
    case UserLookup::kUnreadable:
      LogError("user database cannot be read", {Str("username", elid), Str("error", err)});
      notice->Add(LimitsPhrase::kUserDatabaseUnreadable, {elid, err});
      return;
  }
  struct stat st;
  // Only a home that does not exist stops the switch; when stat fails for another reason, such as
  // EACCES, the switch is still tried.
  if (stat(home.c_str(), &st) != 0 && errno == ENOENT) {
    LogError("Домашний каталог пользователя не существует",
             {Str("username", elid), Str("homeDir", home)});
    return;
  }

  const bool enable = !env.Is("PARAM_qxfs", "off");
  const RunResult run = ZbrctlSwitch(enable, elid);
  if (enable) DebugPrintLines(OutputLines(run));
  if (!CheckLimitsRun(run)) notice->FailedSwitch(elid);
}

}  // namespace qx
