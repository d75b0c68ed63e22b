// Applying a submitted limits page: the limits and the isolation switch
// of the record named by PARAM_elid, turned into runs of qxctl and zbrctl.
//
// A run that cannot start, exits non-zero or is killed is logged ("limits
// tool failed"), and the first such run of a request notifies the acting
// panel user; the request's document is not changed by it.
#pragma once

#include "base/env_map.h"

namespace qx {

/// Writes the submitted limits of PARAM_elid (a user, or "default" for the
/// defaults) with qxctl: the record is first removed when any of the four
/// types is "Default" (not for "default" itself), then written, or removed,
/// in one seven-argument run.
void ChangeLimits(EnvMap& env);

/// Switches isolation for the user PARAM_elid off when PARAM_qxfs is "off",
/// else on. A user that the host does not know, or whose home directory is
/// missing, is logged and left alone.
void ChangeZembra(EnvMap& env);

}  // namespace qx
