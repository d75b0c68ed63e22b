// Applying a submitted limits page: the limits and the isolation switch
// of the record named by PARAM_elid, turned into runs of qxctl and zbrctl.
//
// A run that cannot start, exits non-zero or is killed is logged ("limits
// tool failed") and gathered in the request's FailureNotice, which tells
// the acting panel user once the work is done; the request's document is
// not changed by it. A qxctl delete-user that ran and exited non-zero is
// only logged, at INFO: the record it removes may never have existed.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/env_map.h"
#include "base/runner.h"
#include "limits/limit_table.h"
#include "limits/user_limits.h"
#include "tools/qx_tools.h"

namespace qx {

/// The arguments of a limits write, empty ones included: the command, the
/// record, one per limit in the order of the limits table, the closing
/// flag.
using QxctlWriteArgs = std::array<std::string, kLimitCount + 3>;

/// The qxctl runs that write the submitted limits of one record.
struct LimitRuns {
  /// Remove the record first (qxctl delete-user).
  bool reset = false;
  /// The arguments of the write, or the removal, that follows.
  QxctlWriteArgs write;
};

/// The runs for the submitted limits of PARAM_elid (a user, or "default"
/// for the defaults): the record is first removed when any of the limit
/// types is "Default" (not for "default" itself), then written, or
/// removed, in one run that has an argument for every limit.
LimitRuns LimitRunsFor(const EnvMap& env);

/// `names` as a notice lists them in `lang`: "web1, web2 and shop".
std::string NameList(const std::vector<std::string>& names, Lang lang);

/// What went wrong in a request's work that the acting panel user is to
/// know: gathered while the work runs, told in one notification after it,
/// in the request's language.
class FailureNotice {
 public:
  explicit FailureNotice(Lang lang) : lang_(lang) {}

  /// Writing the limits of `record` failed; "default" is the defaults.
  void FailedLimits(const std::string& record);
  /// Switching the isolation of `user` on or off failed.
  void FailedSwitch(const std::string& user);
  /// Something else was not done: `sentence` says what and why of `count`
  /// things, with `args` in its placeholders.
  template <typename Phrase>
  void Add(Phrase sentence, std::initializer_list<std::string_view> args, uint64_t count = 1) {
    sentences_.push_back(SayCount(sentence, lang_, count, args));
  }

  /// The notification: that limits could not be applied to the defaults
  /// or to the failed records, that the isolation switch of the failed
  /// users was not applied (each name once, in order, in a NameList),
  /// then the other sentences, joined as the language joins them. Empty
  /// when nothing went wrong.
  std::string Text() const;
  /// Sends Text() to the acting panel user of `env`, unless it is empty.
  void Send(const EnvMap& env) const;

 private:
  Lang lang_;
  std::vector<std::string> records_;
  std::vector<std::string> switches_;
  bool defaults_ = false;
  std::vector<std::string> sentences_;
};

/// Logs `run` of a limits or isolation tool ("limits tool failed") when it
/// failed: at INFO for a qxctl delete-user that ran and exited non-zero
/// (true: nothing to report), else at ERROR (false).
bool CheckLimitsRun(const RunResult& run);

/// Runs LimitRunsFor(env); a failure names PARAM_elid in `*notice`.
void ChangeLimits(const EnvMap& env, FailureNotice* notice);

/// Switches isolation for the user PARAM_elid off when PARAM_qxfs is "off",
/// else on. A user that the host does not know, or whose home directory is
/// missing, is logged and left alone. An unreadable user database, or a
/// failed switch, is logged and told in `*notice`.
void ChangeIsolation(const EnvMap& env, FailureNotice* notice);

}  // namespace qx
