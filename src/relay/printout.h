// What the debug server prints about each request with -var and -req.
#pragma once

#include <string>
#include <vector>

#include "base/env_map.h"

namespace qx {

/// The -var printout of a request's environment, a line per item: a
/// heading; PARAM_sok=ok and the limits fields (PARAM_qx...); a line of
/// asterisks; the other form fields (PARAM_...); asterisks again; all the
/// rest. Each group keeps the order of `env`. A field that carries a
/// password is shown as its name and "=***".
std::string VarPrintout(const std::vector<std::string>& env);

/// The -req printout: the function name, with " sok=ok" for a save, and a
/// newline.
std::string ReqPrintout(const EnvMap& env);

}  // namespace qx
