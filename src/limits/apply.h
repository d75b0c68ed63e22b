// Applying a submitted limits page: the limits and the isolation switch
// of the record named by PARAM_elid, turned into runs of qxctl and zbrctl.
//
// A run that cannot start, exits non-zero or is killed is logged ("limits
// tool failed") and reported to the caller, which tells the acting panel
// user once its work is done (NotifyApplyFailed); the request's document
// is not changed by it. A failed qxctl delete-user is only logged, at
// INFO: the record it removes may never have existed.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "base/env_map.h"

namespace qx {

/// The qxctl runs that write the submitted limits of one record.
struct LimitRuns {
  /// Remove the record first (qxctl delete-user).
  bool reset = false;
  /// The seven arguments of the write, or the removal, that follows.
  std::array<std::string, 7> write;
};

/// The runs for the submitted limits of PARAM_elid (a user, or "default"
/// for the defaults): the record is first removed when any of the four
/// types is "Default" (not for "default" itself), then written, or
/// removed, in one seven-argument run.
LimitRuns LimitRunsFor(const EnvMap& env);

/// Runs LimitRunsFor(env). False when a run that is reported failed.
bool ChangeLimits(const EnvMap& env);

/// Switches isolation for the user PARAM_elid off when PARAM_qxfs is "off",
/// else on. A user that the host does not know, or whose home directory is
/// missing, is logged and left alone (true). False when the switch failed.
bool ChangeZembra(const EnvMap& env);

/// Tells the acting panel user, once, that applying failed for `records`
/// (in order, each named once); nothing when there are none.
void NotifyApplyFailed(const EnvMap& env, const std::vector<std::string>& records);

}  // namespace qx
